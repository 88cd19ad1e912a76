// The balance and stores editors in the real launcher window as the demo
// staff account, against the services emulator: an item's price edited and
// saved as a draft, verified (the preview) and published after confirmation,
// after which the item reads "clean" again; and a live shop saved with a new
// restock interval. Screenshots of both editors are kept in the artefacts folder.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { until } from 'selenium-webdriver';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { startPrivateBus } from '../support/session-bus.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };
const DEFS = '/api/launcher/admin/talvo-definitions';

function textOf(driver, id) {
  return driver.executeScript('const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);
}

function entryBadge(driver, id) {
  return driver.executeScript(`const entry = document.querySelector('#itemBalanceList [data-id="' + arguments[0] + '"]');
    return entry ? (entry.querySelector('.balance-badge')?.textContent ?? '') : null`, id);
}

async function typeInto(driver, id, text) {
  // Emptied without an event: clear() would also leave the field (a change),
  // and an empty restock interval reads as 1 when it is left.
  const box = await driver.findElement({ id });
  await driver.executeScript("arguments[0].value = ''", box);
  await box.sendKeys(text);
}

// The sidebar and the main area scroll inside the window, where WebKit's
// driver refuses a pointer click on what it has to scroll to: the element is
// brought into view and clicked there.
async function press(driver, css) {
  const node = await driver.findElement({ css });
  // Shown once the signed-in user's permissions (or the editor) are in.
  await driver.wait(until.elementIsVisible(node), 20000);
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' }); arguments[0].click()", node);
}

const openView = (driver, view) => press(driver, `.sidebar [data-view="${view}"]`);

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

const requests = async (method, prefix) => (await emulatorControl('GET', 'requests'))
  .filter((request) => request.method === method && request.path.startsWith(prefix));

describe('the balance and stores editors in the launcher window', () => {
  it('drafts, verifies and publishes an item price, and saves a live shop', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    // The privacy notice of the first sign-in.
    await writeFile(path.join(home, 'dialog-answers'), `${JSON.stringify({ dialog: 'message', button: 'Got it' })}\n`);
    const bus = await startPrivateBus(home);
    const { driver } = await openLauncherWindow(t, home, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await signInThroughWindow(driver, STAFF);

    await openView(driver, 'item');
    await waitFor(async () => (await entryBadge(driver, 4151)) === '', { what: 'the item list' });
    await press(driver, '#itemBalanceList [data-id="4151"]');
    await waitFor(async () => (await textOf(driver, 'itemBalanceTitle')) === '#4151 Abyssal whip', { what: 'the item editor' });
    await typeInto(driver, 'itemField-price', '150000');
    await press(driver, '#itemBalanceSave');
    await waitFor(async () => (await textOf(driver, 'itemBalanceStatus')) === 'Authoritative CFG draft saved.', { what: 'the draft' });
    await waitFor(async () => (await entryBadge(driver, 4151)) === 'staged', { what: 'the staged badge' });
    const [saved] = await requests('PUT', `${DEFS}/item/4151`);
    assert.equal(JSON.parse(saved.body).definition.price, 150000);
    await shot('window-item-balance');

    await press(driver, '#itemBalancePublish');
    const dialog = await driver.wait(until.alertIsPresent(), 15000);
    assert.match(await dialog.getText(), /Changed fields: price\n/);
    await dialog.accept();
    await waitFor(async () => (await textOf(driver, 'itemBalanceStatus')) === 'Published the authoritative CFG.',
      { what: 'the publication', timeoutMs: 60000 });
    assert.deepEqual([await textOf(driver, 'itemBalanceDetailStatus'), await entryBadge(driver, 4151)], ['clean', '']);
    assert.deepEqual((await requests('POST', DEFS)).map((r) => r.path), [`${DEFS}/preview`, `${DEFS}/publish`]);

    await openView(driver, 'stores');
    await waitFor(async () => driver.executeScript("return document.querySelectorAll('#storesList > li').length === 3"),
      { what: 'the shop list' });
    await press(driver, '#storesList [data-id="1"]');
    await waitFor(async () => (await textOf(driver, 'storesTitle')) === "#1 Bob's Brilliant Axes", { what: 'the shop editor' });
    await typeInto(driver, 'storesRestock', '30');
    await press(driver, '#storesSave');
    await waitFor(async () => (await textOf(driver, 'storesStatus'))?.startsWith('Applied to the live gameserver'),
      { what: 'the shop save' });
    const [shop] = await requests('PUT', '/api/launcher/admin/stores/1');
    assert.deepEqual([JSON.parse(shop.body).restockIntervalSeconds, JSON.parse(shop.body).items.length], [30, 2]);
    await shot('window-stores');
  });
});
