// The interface editor in the real launcher window as the demo staff
// account, against the services emulator: the emulator's screen (a root
// that names itself as its parent) drawn on the stage with its sprite
// fetched once, its model window showing the demo staff's avatar in 3D, a
// box's colour edited in the inspector and saved, and the saved definition
// as the services received it. A screenshot of the stage is kept in the
// artefacts folder.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };
const CACHE = '/api/launcher/admin/cache';

function textOf(driver, id) {
  return driver.executeScript('const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);
}

function widgets(driver) {
  return driver.executeScript("return [...document.querySelectorAll('#ifaceWidgets button')].map((b) => b.textContent)");
}

// One pixel of the stage, as [r, g, b, a].
function stagePixel(driver, x, y) {
  return driver.executeScript(
    "return [...document.getElementById('ifaceStage').getContext('2d').getImageData(arguments[0], arguments[1], 1, 1).data]",
    x, y);
}

async function requestsTo(pathPrefix) {
  return (await emulatorControl('GET', 'requests')).filter((request) => request.path.startsWith(pathPrefix));
}

describe('the interface editor in the launcher window', () => {
  it('draws the emulator\'s screen, edits a colour and saves it', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    await writeFile(path.join(home, 'dialog-answers'), `${JSON.stringify({ dialog: 'message', button: 'Got it' })}\n`);
    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver, STAFF);

    await driver.findElement({ css: '.sidebar [data-view="interface"]' }).click();
    await waitFor(async () => (await driver.executeScript("return document.querySelectorAll('#ifaceRows tr').length")) === 5,
      { what: 'the interface list' });
    await driver.findElement({ css: '#ifaceRows button[aria-label="Open interface 0"]' }).click();
    await waitFor(async () => (await widgets(driver)).length === 5, { what: 'the stage\'s widgets' });
    assert.deepEqual(await widgets(driver), ['0 · container', '1 · label', '2 · sprite', '3 · rect', '4 · model']);

    // The logo sprite (4 x 4 at 200, 100 on the full-size root) is drawn
    // once it arrived, and it was asked for once.
    await waitFor(async () => (await stagePixel(driver, 201, 101))[3] === 255 &&
      (await stagePixel(driver, 201, 101)).join() !== [16, 18, 22, 255].join(), { what: 'the logo sprite on the stage' });
    assert.equal((await requestsTo(`${CACHE}/media-sprites/`)).length, 1);
    assert.equal((await requestsTo(`${CACHE}/interfaces/0`)).length, 1, 'the self-parented root loaded once');

    // The model window (90 x 110 at 300, 60) shows the preview player's head
    // in 3D: its pixels change from the placeholder's.
    const placeholder = await driver.executeScript(
      "return [...document.getElementById('ifaceStage').getContext('2d').getImageData(300, 60, 90, 110).data]");
    await driver.findElement({ id: 'ifaceUsername' }).sendKeys('DemoStaff');
    await driver.executeScript("document.getElementById('ifaceUsername').dispatchEvent(new Event('change'))");
    await driver.findElement({ id: 'ifaceModels' }).click();
    await waitFor(async () => {
      const now = await driver.executeScript(
        "return [...document.getElementById('ifaceStage').getContext('2d').getImageData(300, 60, 90, 110).data]");
      return now.filter((value, i) => value !== placeholder[i]).length > 4000;
    }, { timeoutMs: 30000, what: 'the avatar rendered in the model window' });
    assert.deepEqual((await requestsTo('/api/player/')).map((request) => request.path),
      ['/api/player/DemoStaff/avatar?type=both']);
    assert.deepEqual((await requestsTo(`${CACHE}/models/`)).map((request) => request.path), [`${CACHE}/models/7.dat`]);

    // The panel's colour, edited in the inspector.
    await driver.executeScript("[...document.querySelectorAll('#ifaceWidgets button')].find((b) => b.textContent === '3 · rect').click()");
    const colour = await driver.findElement({ css: '#ifaceFields input[data-key="disabledColor"]' });
    // The inspector sits below the stage; the view scrolls smoothly unless told.
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'center', behavior: 'instant' })", colour);
    await colour.clear();
    await colour.sendKeys('#aa2200');
    // Leaving the field commits the value, as a user's next click would.
    await driver.executeScript('arguments[0].blur()', colour);
    await waitFor(async () => (await textOf(driver, 'ifaceSave')) === 'Save 1 dirty', { what: 'the edit to count as dirty' });
    await screenshotDisplay('window-interface-stage');

    const save = await driver.findElement({ id: 'ifaceSave' });
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'center', behavior: 'instant' })", save);
    await save.click();
    await waitFor(async () => (await textOf(driver, 'ifaceStatus')).startsWith('saved'), { what: 'the save' });
    assert.equal(await textOf(driver, 'ifaceStatus'), 'saved 1');
    const [put] = (await requestsTo(`${CACHE}/interfaces/3`)).filter((request) => request.method === 'PUT');
    const saved = JSON.parse(JSON.parse(put.body).json);
    assert.equal(saved.disabledColor, 0xaa2200);
    assert.equal(saved.isFilled, true, 'the other fields go back as they came');
    assert.equal(await textOf(driver, 'ifaceSave'), 'Save 0 dirty');
  });
});
