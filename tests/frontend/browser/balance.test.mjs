// The item and NPC balance editors against the fake backend: the list with its
// badges, an edit saved as a draft, a stale draft locked, verification that
// names the failed gates, a confirmed publication, the NPC draft queue's
// selection, preview and plan; and the audit (axe, contrast) in both schemes
// at the three window sizes, with screenshots.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const HOSTILE = '<img src=x data-evil="1">';

// A small authoritative store in the page: live values, drafts and a plan.
function fakeDefinitions({ hostile }) {
  const live = {
    item: { 995: { name: '', price: 1, weight: 0 }, 4151: { name: 'Abyssal whip', price: 120001, weight: 0.453, prayer: 0 } },
    npc: { 1: { name: 'Man', combatLevel: 2, health: 7, size: 1, combatTypeOverride: null, aggressive: false },
      2: { name: hostile, combatLevel: 5, health: 5, size: 1, combatTypeOverride: 0, aggressive: true },
      3: { name: 'Guard', combatLevel: 21, health: 22, size: 1, combatTypeOverride: null, aggressive: false } },
  };
  const drafts = { item: {}, npc: { 2: { health: 9 }, 3: { health: 30 } } };
  const stale = new Set(['npc:3']);
  let revision = 1;
  const status = (kind, id) => (!drafts[kind][id] ? 'clean' : stale.has(`${kind}:${id}`) ? 'stale' : 'staged');
  const values = (kind, id) => ({ ...live[kind][id], ...(drafts[kind][id] ?? {}) });
  const changed = (kind, id) => Object.keys(drafts[kind][id] ?? {})
    .filter((key) => JSON.stringify(drafts[kind][id][key]) !== JSON.stringify(live[kind][id][key]));
  const detail = (kind, id) => ({
    schema: 's', scope: 'gameserver-cfg', kind, id: Number(id), status: status(kind, id), revision: `rev${revision}`,
    liveRecordRevision: 'abcdef0123456789', sourceRevision: '0123456789abcdef', definition: values(kind, id),
    liveDefinition: live[kind][id], changedFields: changed(kind, id),
    draft: drafts[kind][id] ? { revision: `rev${revision}` } : null,
    sourceFiles: [{ path: `data/cfg/${kind}s.cfg`, sha256: 'f'.repeat(64), bytes: 10 }], publicationEffect: '',
  });
  const fake = window.talvoFake;
  // What a test changes while the page runs: the gates of the next preview,
  // and whether the publisher confirms.
  const control = { gates: [], confirmPublish: true };
  window.balanceFake = control;
  control.gates = [{ name: 'source_hashes', passed: true, detail: 'ok' }, { name: 'zero_players', passed: true, detail: 'none' }];
  fake.answer('TalvoDefinitionList', (kind) => ({ kind, total: Object.keys(live[kind]).length, page: 1, per: 200,
    sourceRevision: '0123456789abcdef', items: Object.keys(live[kind]).map((id) => ({ id: Number(id),
      name: values(kind, id).name, status: status(kind, id) })) }));
  fake.answer('TalvoDefinitionGet', (kind, id) => detail(kind, id));
  fake.answer('TalvoDefinitionSave', (kind, id, definition) => {
    drafts[kind][id] = definition;
    revision += 1;
    return detail(kind, id);
  });
  fake.answer('TalvoDefinitionDiscard', (kind, id) => {
    delete drafts[kind][id];
    return detail(kind, id);
  });
  fake.answer('TalvoDefinitionStaging', (kind) => ({ kind, count: 0, items: Object.keys(drafts[kind]).map((id) => ({
    kind, id: Number(id), name: values(kind, id).name, status: status(kind, id), changedFields: changed(kind, id),
    actorName: 'Demo Staff' })) }));
  fake.answer('TalvoDefinitionPreview', (kind, ids) => {
    const safe = control.gates.every((g) => g.passed);
    return { kind, ids, safeToPublish: safe, ...(safe ? { planToken: `plan-${ids.join('-')}` } : {}), gates: control.gates,
      changes: ids.map((id) => ({ id, name: values(kind, id).name, changedFields: changed(kind, id) })) };
  });
  fake.answer('TalvoDefinitionPublish', (token) => {
    const [, ...ids] = token.split('-');
    for (const kind of ['item', 'npc']) {
      for (const id of ids) {
        if (drafts[kind][id]) {
          live[kind][id] = values(kind, id);
          delete drafts[kind][id];
        }
      }
    }
    return { published: control.confirmPublish, ids: ids.map(Number) };
  });
}

async function openEditor(t, view, { confirm = true } = {}) {
  const opened = await openDashboard(t, STAFF, { setup: fakeDefinitions, arg: { hostile: HOSTILE } });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return confirm ? dialog.accept() : dialog.dismiss();
  });
  if (view === 'npc') await page.click('.nav-folder-toggle[aria-controls="npcFolder"]');
  await page.click(`.sidebar [data-view="${view}"]`);
  await page.waitForSelector(`#${view}BalanceList > li`);
  return opened;
}

const entries = (page, kind) => page.$$eval(`#${kind}BalanceList .balance-entry-button`, (items) => items.map((item) => [
  item.querySelector('.balance-entry-name').textContent, item.querySelector('.balance-badge')?.textContent ?? '']));
const statusIs = (page, id, text) => page.waitForFunction(([node, expected]) => document.getElementById(node).textContent === expected,
  [id, text]);

describe('balance editors', () => {
  it('lists definitions, saves an edited price as a draft and publishes it after verification', async (t) => {
    const { page, callsTo, prompts, errors } = await openEditor(t, 'item');
    assert.deepEqual(await entries(page, 'item'), [['(no name)', ''], ['Abyssal whip', '']]);
    assert.equal(await page.textContent('#itemBalanceSource'), 'gameserver CFG · 0123456789ab');
    await page.click('#itemBalanceList [data-id="4151"]');
    await page.waitForSelector('#itemBalanceEditor:not(.hide)');
    assert.equal(await page.textContent('#itemBalanceRecord'), 'record abcdef012345');
    assert.equal(await page.textContent('#itemBalanceFiles'), `items.cfg ${'f'.repeat(12)}`);
    assert.equal(await page.isDisabled('#itemBalanceSave'), true, 'nothing changed yet');
    assert.equal(await page.isVisible('#itemBalancePublish'), false, 'a clean definition has nothing to publish');

    await page.fill('#itemField-price', '150000.7');
    await page.fill('#itemField-weight', '');
    await page.click('#itemBalanceSave');
    await statusIs(page, 'itemBalanceStatus', 'Authoritative CFG draft saved.');
    assert.deepEqual(await callsTo('TalvoDefinitionSave'),
      [['item', 4151, { name: 'Abyssal whip', price: 150000, weight: 0, prayer: 0 }, 'rev1']]);
    assert.deepEqual(await entries(page, 'item'), [['(no name)', ''], ['Abyssal whip', 'staged']]);

    await page.evaluate(() => { window.balanceFake.gates[1] = { name: 'zero_players', passed: false, detail: '1 player online.' }; });
    await page.click('#itemBalancePublish');
    await statusIs(page, 'itemBalanceStatus', 'Not safe to publish: 1 player online.');
    assert.deepEqual([await callsTo('TalvoDefinitionPublish'), prompts], [[], []]);

    await page.evaluate(() => { window.balanceFake.gates[1].passed = true; });
    await page.click('#itemBalancePublish');
    await statusIs(page, 'itemBalanceStatus', 'Published the authoritative CFG.');
    assert.deepEqual(await callsTo('TalvoDefinitionPublish'), [['plan-4151']]);
    assert.match(prompts[0], /Changed fields: price, weight\nsource_hashes: pass\nzero_players: pass/);
    assert.deepEqual(await entries(page, 'item'), [['(no name)', ''], ['Abyssal whip', '']]);
    assert.equal(await page.isVisible('#itemBalancePublish'), false);
    assert.deepEqual(errors, []);
  });

  it('reports a publication the publisher did not confirm, and a refused save', async (t) => {
    const { page } = await openEditor(t, 'item');
    await page.click('#itemBalanceList [data-id="4151"]');
    await page.fill('#itemField-price', '5');
    await page.click('#itemBalanceSave');
    await statusIs(page, 'itemBalanceStatus', 'Authoritative CFG draft saved.');
    await page.evaluate(() => { window.balanceFake.confirmPublish = false; });
    await page.click('#itemBalancePublish');
    await statusIs(page, 'itemBalanceStatus', 'Publish failed: publisher did not confirm the CFG cutover');

    await page.evaluate(() => window.talvoFake.fail('TalvoDefinitionSave', 'definition revision changed; reload and edit again'));
    await page.fill('#itemField-price', '6');
    await page.click('#itemBalanceSave');
    await statusIs(page, 'itemBalanceStatus', 'Save failed: definition revision changed; reload and edit again');
  });

  it('locks a stale NPC draft, and previews and publishes the selected drafts of the queue', async (t) => {
    const { page, callsTo, errors } = await openEditor(t, 'npc');
    assert.deepEqual(await entries(page, 'npc'), [['Man', ''], [HOSTILE, 'staged'], ['Guard', 'stale']]);
    assert.equal(await page.locator('section[data-view="npc"] img').count(), 0, 'outside text stays text');
    await page.click('#npcBalanceList [data-id="3"]');
    await page.waitForSelector('#npcBalanceStale:not(.hide)');
    assert.deepEqual([await page.$eval('#npcBalanceFields', (set) => set.disabled), await page.isDisabled('#npcBalanceSave'),
      await page.isVisible('#npcBalanceDiscard'), await page.isVisible('#npcBalancePublish')], [true, true, true, false]);
    assert.equal(await page.inputValue('#npcField-combatTypeOverride'), '');

    await page.waitForSelector('#npcQueueList > li');
    assert.deepEqual(await page.$$eval('#npcQueueList input', (boxes) => boxes.map((b) => b.disabled)), [false, true]);
    await page.click('#npcQueuePreview');
    await statusIs(page, 'npcQueueStatus', 'Select at least one current CFG draft.');
    await page.click('#npcQueueSelectValid');
    await page.click('#npcQueuePreview');
    await page.waitForSelector('#npcQueuePlan:not(.hide)');
    assert.deepEqual(await page.$$eval('#npcQueueGates li', (gates) => gates.map((g) => g.textContent)),
      ['source_hashes: pass', 'zero_players: pass']);
    // A change of the selection drops the reviewed plan.
    await page.click('#npcQueue-2');
    assert.equal(await page.isVisible('#npcQueuePlan'), false);
    await page.click('#npcQueue-2');
    await page.click('#npcQueuePreview');
    await page.click('#npcQueuePublish');
    await statusIs(page, 'npcQueueStatus', 'Published the authoritative CFG.');
    assert.deepEqual(await callsTo('TalvoDefinitionPreview'), [['npc', [2]], ['npc', [2]]]);
    assert.deepEqual(await callsTo('TalvoDefinitionPublish'), [['plan-2']]);
    assert.deepEqual(await errors, []);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    for (const kind of ['item', 'npc']) {
      const { page, screenshot } = await openEditor(t, kind);
      await page.click(`#${kind}BalanceList .balance-entry-button >> nth=1`);
      await page.waitForSelector(`#${kind}BalanceEditor:not(.hide)`);
      if (kind === 'npc') {
        await page.waitForSelector('#npcQueueList > li');
        await page.click('#npcQueueSelectValid');
        await page.click('#npcQueuePreview');
        await page.waitForSelector('#npcQueuePlan:not(.hide)');
      }
      await page.mouse.move(0, 0);
      const findings = await auditAtEverySize(page, screenshot, {
        view: kind, name: `${kind}-balance`, boxes: '.card, .balance-entry-button, .balance-queue-item, .balance-fields',
      });
      assert.deepEqual(findings, [], kind);
    }
  });
});
