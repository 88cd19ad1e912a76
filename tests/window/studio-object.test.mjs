// The content studio in the real launcher window as the demo staff account,
// against the services emulator: the cache overview's counts and history, a
// commit reverted after confirmation, then an object's TOML edited, saved and
// deployed through the gates. Screenshots of the overview and of the object
// view go to the artefacts folder.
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
const C = '/api/launcher/admin/cache';
const EDITED = 'id = 3\nname = "Gate"\n';

// The element's text, or null while the view's fragment is not in yet.
function textOf(driver, id) {
  return driver.executeScript('const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);
}

function subjects(driver) {
  return driver.executeScript("return [...document.querySelectorAll('#cacheHistory .cache-commit-subject')].map((n) => n.textContent)");
}

// WebKitWebDriver does not scroll the view's own scroll box to a control
// below the fold, so the control is brought into view first.
async function clickInView(driver, id) {
  const control = await driver.findElement({ id });
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center', behavior: 'instant' })", control);
  await waitFor(async () => driver.executeScript(`const box = arguments[0].getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight`, control), { what: `${id} in view` });
  await control.click();
}

async function alertText(driver) {
  const dialog = await driver.wait(until.alertIsPresent(), 15000);
  const text = await dialog.getText();
  await dialog.accept();
  return text;
}

async function requestsTo(prefix) {
  return (await emulatorControl('GET', 'requests')).filter((r) => r.path.startsWith(prefix))
    .map((r) => [r.method, r.path, r.body === '' ? null : JSON.parse(r.body)]);
}

async function shot(driver, view, name) {
  await driver.executeScript(`document.querySelector('section.view[data-view="${view}"]').scrollTop = 0`);
  await new Promise((resolve) => setTimeout(resolve, 600));  // the view's entrance animation
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

describe('the content studio in the launcher window', () => {
  it('shows counts and history, reverts a commit, edits and deploys an object', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    // The privacy notice of the first sign-in.
    await writeFile(path.join(home, 'dialog-answers'), `${JSON.stringify({ dialog: 'message', button: 'Got it' })}\n`);
    const bus = await startPrivateBus(home);
    const { driver } = await openLauncherWindow(t, home, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await signInThroughWindow(driver, STAFF);

    // The overview: source, the six counts and the history.
    await driver.findElement({ css: '.sidebar [data-view="cache"]' }).click();
    await waitFor(async () => (await textOf(driver, 'cacheCount-interface_count')) === '5', { what: 'the counts' });
    const counts = await driver.executeScript(
      "return [...document.querySelectorAll('.cache-count dd')].map((n) => n.textContent)");
    assert.deepEqual(counts, ['4', '3', '3', '2', '7', '5']);
    assert.equal(await textOf(driver, 'cacheSourceName'), 'VORN/Talvo live cache · APK + JAR');
    await waitFor(async () => (await subjects(driver)).length === 3, { what: 'the history' });
    assert.deepEqual(await subjects(driver),
      ['Raise the whip price', 'Rename the crate', 'initial: import the live cache']);
    await shot(driver, 'cache', 'window-cache-overview');

    // Revert the whip's price after confirming; the history is read again.
    await emulatorControl('DELETE', 'requests');
    await driver.findElement({ css: '[aria-label="Revert items/4151.toml"]' }).click();
    assert.equal(await alertText(driver), 'Revert items/4151.toml to its state before this edit?');
    await waitFor(async () => (await textOf(driver, 'cacheHistoryStatus')) === 'Reverted items/4151.toml.',
      { what: 'the revert' });
    const reverted = await requestsTo(`${C}/vcs/revert`);
    assert.equal(reverted.length, 1);
    assert.equal(reverted[0][2].path, 'items/4151.toml');
    assert.match((await subjects(driver))[0], /^revert items\/4151\.toml to before /);

    // An object: open the door, save new TOML, deploy it through the gates.
    await driver.findElement({ css: '.sidebar [data-view="object"]' }).click();
    await waitFor(async () => (await driver.executeScript(
      "return document.querySelectorAll('#objectList button').length")) === 3, { what: 'the object list' });
    await driver.findElement({ css: '#objectList button[data-id="3"]' }).click();
    await waitFor(async () => (await textOf(driver, 'objectName')) === 'Door', { what: 'the door to open' });
    // Its two models are read for the 3D preview, once each, before anything
    // below is counted.
    await waitFor(async () => (await requestsTo(`${C}/models/`)).length === 2, { what: 'the door\'s models' });
    assert.deepEqual((await requestsTo(`${C}/models/`)).map(([, path]) => path).sort(),
      [`${C}/models/13.dat`, `${C}/models/14.dat`]);
    // The new text goes in the way an edit leaves it: the value set, an input
    // event sent (WebKitWebDriver would not type into the editor here).
    await driver.executeScript(`const editor = document.getElementById('objectToml');
      editor.value = arguments[0]; editor.dispatchEvent(new Event('input', { bubbles: true }));`, EDITED);
    await emulatorControl('DELETE', 'requests');
    await clickInView(driver, 'objectSave');
    await waitFor(async () => /^Saved 21 bytes · [0-9a-f]{8}$/.test(await textOf(driver, 'objectStatus')),
      { what: 'the save' });
    await shot(driver, 'object', 'window-object-view');

    await clickInView(driver, 'objectDeploy');
    assert.equal(await alertText(driver), 'Publish object Door (#3) to the live cache? 1 pending edit(s).');
    await waitFor(async () => (await textOf(driver, 'objectStatus')) === 'Published object 3 in 1 ms.',
      { what: 'the publish' });
    assert.deepEqual(await requestsTo(C), [
      ['PUT', `${C}/locs/3`, { toml: EDITED }],
      ['POST', `${C}/deploy/preview`, { type: 'loc', ids: [3] }],
      ['POST', `${C}/deploy/publish`, { type: 'loc', ids: [3], confirm: true }],
    ]);
    const gates = await driver.executeScript("return [...document.querySelectorAll('#objectGates li')].map((n) => n.textContent)");
    assert.deepEqual(gates, ['✓ rebuild_faithful', '✓ archive_decodes', '✓ semantic_ok', '✓ manifest_matches_live']);
    await shot(driver, 'object', 'window-object-deployed');
  });
});
