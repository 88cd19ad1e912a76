// The stores editor against the fake backend: the shop list, typed inputs
// cleaned as they are typed (a sell-back of -5 is -1, an item id 12a3 is 123,
// a restock of 0 is 1 and of 9999 is 3600), the item name looked up as it is
// typed, a purchase price below the slot's minimum refused before any call,
// the saved payload, a revision conflict's message; and the audit (axe,
// contrast) in both schemes at the three window sizes, with screenshots.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const SHOP_STAFF = Object.freeze({ ...STAFF, permissions: [...STAFF.permissions, 'game.shop.manage-stock'] });

function fakeStores() {
  const slot = (position, itemId, itemName, sellPrice, buyPrice, minimum) => ({ position, itemId, itemName, amount: 10,
    currentAmount: 7, sellPrice, buyPrice, configuredSellFloor: minimum, minimumAllowedSellPrice: minimum, maximumAllowedBuyPrice: sellPrice });
  const shop = { id: 1, name: "Bob's Brilliant Axes", npcId: 519, currency: 'COINS', canBuyFromPlayer: true, canSellToPlayer: true,
    restockIntervalSeconds: 0, revision: 'shop-1-aaaa', scope: 'live', items: [slot(0, 1265, 'Bronze pickaxe', 1, 0, 1),
      slot(1, 1351, 'Bronze axe', 16, 6, 12)] };
  const names = { 123: 'Cabbage', 1351: 'Bronze axe', 4151: 'Abyssal whip' };
  const fake = window.talvoFake;
  fake.answer('StoresList', () => ({ total: 1, page: 1, per: 50, scope: 'live', stores: [{ ...shop, items: undefined, itemCount: 2 }] }));
  fake.answer('StoresGet', () => shop);
  fake.answer('StoresEnums', () => ({ currencies: ['COINS', 'TOKKUL'] }));
  fake.answer('StoresItemDefinition', (id) => {
    if (!names[id]) throw new Error('item not found');
    return { id, name: names[id], price: 1, scope: 'live' };
  });
  fake.answer('StoresSave', (id, payload) => ({ id, status: 'applied', changeId: 1, previousRevision: shop.revision,
    newRevision: 'shop-1-bbbb', liveMessage: '', fresh: { ...shop, ...payload, revision: 'shop-1-bbbb',
      items: payload.items.map((row) => ({ ...row, itemName: names[row.itemId] ?? '', currentAmount: row.amount })) } }));
}

async function openStores(t) {
  const opened = await openDashboard(t, SHOP_STAFF, { setup: fakeStores });
  const { page } = opened;
  await page.click('.sidebar [data-view="stores"]');
  await page.click('#storesList [data-id="1"]');
  await page.waitForSelector('#storesEditor:not(.hide)');
  return opened;
}

const statusIs = (page, text) => page.waitForFunction((expected) => document.getElementById('storesStatus').textContent === expected, text);
const slotInput = (page, row, name) => page.getByLabel(`${name} of slot ${row}`, { exact: true });

describe('stores editor', () => {
  it('cleans what is typed and saves the slots renumbered with the loaded revision', async (t) => {
    const { page, callsTo, errors } = await openStores(t);
    assert.equal(await page.textContent('#storesList'), "#1Bob's Brilliant AxesCOINS · NPC 519 · 2 items · sells yes · buys yes");
    assert.deepEqual([await page.inputValue('#storesRestock'), await page.inputValue('#storesCurrency'),
      await page.$$eval('#storesCurrency option', (options) => options.map((o) => o.value))], ['10', 'COINS', ['COINS', 'TOKKUL']]);

    await page.click('#storesAddSlot');
    for (const name of ['Item id', 'Player sell-back price', 'Player purchase price']) await slotInput(page, 3, name).fill('');
    await slotInput(page, 3, 'Item id').pressSequentially('12a3');
    await slotInput(page, 3, 'Player sell-back price').pressSequentially('-5');
    await slotInput(page, 3, 'Player purchase price').pressSequentially('4x');
    await slotInput(page, 3, 'Stock target').fill('99999999999');
    assert.deepEqual([await slotInput(page, 3, 'Item id').inputValue(), await slotInput(page, 3, 'Player sell-back price').inputValue(),
      await slotInput(page, 3, 'Player purchase price').inputValue()], ['123', '-1', '4']);
    await page.waitForFunction(() => document.querySelectorAll('.stores-item-name')[2].textContent === 'Cabbage');

    await page.fill('#storesRestock', '0');
    await page.press('#storesRestock', 'Tab');
    assert.equal(await page.inputValue('#storesRestock'), '1');
    await page.fill('#storesRestock', '');
    await page.locator('#storesRestock').pressSequentially('99999');
    assert.equal(await page.inputValue('#storesRestock'), '9999', 'four digits at most');
    await page.press('#storesRestock', 'Tab');
    assert.equal(await page.inputValue('#storesRestock'), '3600');
    await page.locator('#storesNpc').pressSequentially('a1234567');
    assert.equal(await page.inputValue('#storesNpc'), '51912');

    await page.click('[aria-label="Remove slot 1"]');
    await page.click('#storesSave');
    await statusIs(page, 'Applied to the live gameserver.');
    assert.deepEqual(await callsTo('StoresSave'), [[1, {
      expectedRevision: 'shop-1-aaaa', name: "Bob's Brilliant Axes", npcId: 51912, currency: 'COINS', canBuyFromPlayer: true,
      canSellToPlayer: true, restockIntervalSeconds: 3600, items: [
        { position: 0, itemId: 1351, amount: 10, buyPrice: 6, sellPrice: 16 },
        { position: 1, itemId: 123, amount: 2147483647, buyPrice: -1, sellPrice: 4 }],
    }]]);
    assert.equal(await page.textContent('#storesRevision'), 'revision shop-1-bbbb');
    assert.deepEqual(errors, []);
  });

  it('refuses a price below the minimum or a sell-back above it before any call, and explains a conflict', async (t) => {
    const { page, callsTo } = await openStores(t);
    await slotInput(page, 2, 'Player purchase price').fill('11');
    await page.click('#storesSave');
    await statusIs(page, 'Slot 2: player purchase price must be at least 12');
    await slotInput(page, 2, 'Player purchase price').fill('12');
    await slotInput(page, 2, 'Player sell-back price').fill('13');
    await page.click('#storesSave');
    await statusIs(page, 'Slot 2: player sell-back price cannot exceed player purchase price');
    // Another item in the slot has no minimum of its own.
    await slotInput(page, 2, 'Player sell-back price').fill('-');
    await slotInput(page, 2, 'Item id').fill('4151');
    await slotInput(page, 2, 'Player purchase price').fill('0');
    assert.deepEqual(await callsTo('StoresSave'), []);

    await page.evaluate(() => window.talvoFake.fail('StoresSave', 'shop_revision_changed: the live shop changed since it was loaded'));
    await page.click('#storesSave');
    await statusIs(page, 'Live shop configuration changed first. Reload, review, and save again.');
    assert.equal((await callsTo('StoresSave'))[0][1].items[1].itemId, 4151);
    await page.evaluate(() => window.talvoFake.fail('StoresSave', 'name is required'));
    await page.click('#storesSave');
    await statusIs(page, 'Save failed: name is required');
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openStores(t);
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, { view: 'stores', boxes: '.card, .balance-entry-button, .balance-fields' });
    assert.deepEqual(findings, []);
  });
});
