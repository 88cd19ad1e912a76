// The sprite editor in the real launcher window as the demo staff account, against
// the services emulator: a new group is created, a PNG of more colours than a
// palette holds is imported (the quantised note shows), the group is saved, its
// artwork previewed and published to a new named sprite, and a frame exported
// through the save dialog to a file. A screenshot of the editor is kept in the
// artefacts folder.
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { until } from 'selenium-webdriver';

import { encodeRgbaPng } from '../../tools/emulator/lib/sprite-png.mjs';
import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { startPrivateBus } from '../support/session-bus.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };
const GROUPS = '/api/launcher/admin/cache/sprite-groups';
const QUANTISED = 'Imported. Colors were fitted to the 255-color palette. Review the preview before saving.';

// A 20 x 20 PNG whose 400 pixels all differ in colour.
function colourfulPng() {
  const rgba = new Uint8Array(20 * 20 * 4);
  for (let i = 0; i < 400; i += 1) rgba.set([i % 256, (i * 7) % 256, (i * 13) % 256, 255], i * 4);
  return encodeRgbaPng(20, 20, rgba);
}

const statusText = (driver) => driver.executeScript(
  "const node = document.getElementById('spriteStatus'); return node ? node.textContent : null");

async function waitForStatus(driver, text) {
  await waitFor(async () => (await statusText(driver)) === text, { what: `the status "${text}"`, timeoutMs: 30000 });
}

const reveal = (driver, id) => driver.executeScript('document.getElementById(arguments[0]).scrollIntoView({ block: "center" })', id);

// A pointer click (or typing) where WebDriver can reach the control; below the
// editor's tall canvas WebKitWebDriver can count a control as not
// interactable, and then the control's own click() (or value) stands in.
async function click(driver, id) {
  await reveal(driver, id);
  try {
    await driver.findElement({ id }).click();
  } catch (error) {
    if (error.name !== 'ElementNotInteractableError') throw error;
    await driver.executeScript('document.getElementById(arguments[0]).click()', id);
  }
}

async function typeInto(driver, id, text) {
  await reveal(driver, id);
  const field = await driver.findElement({ id });
  try {
    await field.clear();
    await field.sendKeys(text);
  } catch (error) {
    if (error.name !== 'ElementNotInteractableError') throw error;
    await driver.executeScript(`const field = document.getElementById(arguments[0]);
      field.value = arguments[1];
      field.dispatchEvent(new Event('input', { bubbles: true }));`, id, text);
  }
}

// Hands the page's file input a file the way a file chooser would.
function chooseFile(driver, name, base64) {
  return driver.executeScript(`
    const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
    const files = new DataTransfer();
    files.items.add(new File([bytes], arguments[0], { type: 'image/png' }));
    const input = document.getElementById('spriteImportFile');
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));`, name, base64);
}

async function requestsTo(method, target) {
  return (await emulatorControl('GET', 'requests')).filter((r) => r.method === method && r.path === target);
}

describe('the sprite editor in the launcher window', () => {
  it('creates a group, imports a PNG, saves, publishes and exports', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    const exported = path.join(home, 'exports', 'newicon.png');
    await mkdir(path.dirname(exported), { recursive: true });
    await writeFile(path.join(home, 'dialog-answers'), [
      { dialog: 'message', button: 'Got it' },
      { dialog: 'save', path: exported },
    ].map((line) => `${JSON.stringify(line)}\n`).join(''));
    const bus = await startPrivateBus(home);
    const { driver } = await openLauncherWindow(t, home, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await signInThroughWindow(driver, STAFF);

    await driver.findElement({ css: '.sidebar [data-view="sprite-group"]' }).click();
    await waitFor(async () => (await driver.executeScript("return document.querySelectorAll('#spriteList > li').length")) === 7,
      { what: 'the seven groups' });

    await typeInto(driver, 'spriteNewKey', '5_7_7');
    await typeInto(driver, 'spriteNewWidth', '16');
    await typeInto(driver, 'spriteNewHeight', '16');
    await click(driver, 'spriteCreate');
    await waitForStatus(driver, 'New group 5_7_7. Save it to keep it.');

    await chooseFile(driver, 'art.png', colourfulPng().toString('base64'));
    await waitForStatus(driver, QUANTISED);
    const [imported] = await requestsTo('POST', `${GROUPS}/5_7_7/import`);
    assert.equal(JSON.parse(imported.body).mode, 'replace');

    await click(driver, 'spriteSave');
    await waitForStatus(driver, 'Saved.');
    const [saved] = await requestsTo('PUT', `${GROUPS}/5_7_7`);
    const savedBody = JSON.parse(saved.body);
    assert.deepEqual([savedBody.revision, savedBody.document.maxWidth, savedBody.document.frames[0].width], ['new', 20, 20]);
    assert.ok(savedBody.document.palette.length <= 255 && savedBody.document.palette.length > 1);

    await typeInto(driver, 'spriteTargetName', 'newicon');
    await click(driver, 'spritePreview');
    await waitForStatus(driver, 'Review the plan, then publish.');
    await screenshotDisplay('window-sprite-editor').then((picture) => {
      assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
    });
    await click(driver, 'spritePublish');
    const confirm = await driver.wait(until.alertIsPresent(), 15000);
    assert.equal(await confirm.getText(), 'Publish the reviewed artwork of 5_7_7?');
    await confirm.accept();
    await waitFor(async () => (await statusText(driver))?.startsWith('Published sprites/newicon.png. Backup: backups/sprites/newicon.png.1.'),
      { what: 'the publication', timeoutMs: 30000 });

    await click(driver, 'spriteExport');
    await waitForStatus(driver, `Export saved: ${exported}`);
    const bytes = await readFile(exported);
    assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const asked = (await readFile(path.join(home, 'dialog-answers.log'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(asked.at(-1).title, 'Save exported file');
  });
});
