// The NPC drop and placement editors in the real launcher window as the demo
// staff account, against the services emulator: a drop table edited, verified,
// published and rolled back to the initial import; the placement map's terrain
// loaded, a spawn dragged on the map, staged, verified and published. Screenshots
// of the drop editor and the placement map are kept in the artefacts folder.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { until } from 'selenium-webdriver';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor,
} from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };

function textOf(driver, id) {
  return driver.executeScript('const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);
}

function rates(driver) {
  return driver.executeScript("return [...document.querySelectorAll('.drop-rule-rate')].map((node) => node.textContent)");
}

async function acceptAlert(driver) {
  const dialog = await driver.wait(until.alertIsPresent(), 15000);
  const text = await dialog.getText();
  await dialog.accept();
  return text;
}

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

// Brings the element into the middle of the window and clicks it there; one
// that WebDriver still finds covered is clicked by script. A list that is
// drawn again between the lookup and the click (the draft queue refreshes
// after each change) is looked up afresh.
async function press(driver, locator, attempts = 3) {
  try {
    const element = await driver.findElement(locator);
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center", behavior: "instant" })', element);
    try {
      await element.click();
    } catch (error) {
      if (error.name !== 'ElementNotInteractableError') throw error;
      await driver.executeScript('arguments[0].click()', element);
    }
  } catch (error) {
    if (error.name !== 'StaleElementReferenceError' || attempts <= 1) throw error;
    await press(driver, locator, attempts - 1);
  }
}

async function openNpcView(driver, view) {
  const toggle = await driver.findElement({ css: '.nav-folder-toggle[aria-controls="npcFolder"]' });
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await press(driver, { css: '.nav-folder-toggle[aria-controls="npcFolder"]' });
  await press(driver, { css: `.sidebar [data-view="${view}"]` });
}

async function clickWhenEnabled(driver, id, what) {
  await waitFor(async () => driver.executeScript('const b = document.getElementById(arguments[0]); return !!b && !b.disabled', id),
    { what });
  await press(driver, { id });
}

async function publishedRequests(pathSuffix) {
  return (await emulatorControl('GET', 'requests')).filter((r) => r.method === 'POST' && r.path.endsWith(pathSuffix));
}

describe('the NPC studio in the launcher window', () => {
  it('publishes and rolls back a drop table, then drags and publishes a spawn over the terrain', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    // The privacy notice of the first sign-in.
    await writeFile(path.join(home, 'dialog-answers'), `${JSON.stringify({ dialog: 'message', button: 'Got it' })}\n`);
    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver, STAFF);

    // Drops: raise the coins' weight of the Man's table and publish it.
    await openNpcView(driver, 'npc-drops');
    await waitFor(async () => driver.executeScript("return !!document.querySelector('#dropList button[data-owner=\"1\"]')"),
      { what: 'the drop tables' });
    const initial = await textOf(driver, 'dropRevision');
    await press(driver, { css: '#dropList button[data-owner="1"]' });
    await waitFor(async () => (await rates(driver)).length === 2, { what: 'the rules of the Man' });
    assert.deepEqual(await rates(driver), ['always', 'weight 400']);
    const weight = await driver.findElement({ css: '#dropRules > li:nth-child(2) input[data-key="weight"]' });
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', weight);
    try {
      await weight.clear();
      await weight.sendKeys('500');
    } catch (error) {
      if (error.name !== 'ElementNotInteractableError') throw error;
      await driver.executeScript("arguments[0].value = '500'; arguments[0].dispatchEvent(new Event('input'))", weight);
    }
    await waitFor(async () => (await rates(driver))[1] === 'weight 500', { what: 'the rate to follow the edit' });
    await press(driver, { id: 'dropVerify' });
    await clickWhenEnabled(driver, 'dropPublish', 'a publishable plan');
    assert.equal(await acceptAlert(driver), 'Publish this plan to the live game?');
    await waitFor(async () => (await textOf(driver, 'dropStatus'))?.startsWith('Published revision'), { what: 'the publication' });
    await waitFor(async () => (await rates(driver))[1] === 'weight 500', { what: 'the published table read back' });
    assert.notEqual(await textOf(driver, 'dropRevision'), initial);
    await shot('window-drop-editor');

    // Roll the whole catalogue back to the initial import.
    await waitFor(async () => driver.executeScript("return document.querySelectorAll('#dropHistory button').length === 2"),
      { what: 'the catalogue history' });
    assert.deepEqual(await driver.executeScript("return [...document.querySelectorAll('#dropHistory button')].map((b) => b.disabled)"),
      [true, false]);
    await press(driver, { css: '#dropHistory li:nth-child(2) button' });
    await clickWhenEnabled(driver, 'dropPublish', 'a publishable rollback');
    await acceptAlert(driver);
    await waitFor(async () => (await rates(driver))[1] === 'weight 400', { what: 'the rolled back table' });
    assert.equal((await publishedRequests('/admin/npc-drops/publish')).length, 2);

    // Placements: the terrain around the start loads; drag the Man's spawn 10 tiles north-east.
    await openNpcView(driver, 'npc-placement');
    await waitFor(async () => (await textOf(driver, 'placementTerrainStatus')) === 'Live map · plane 0 · north ↑',
      { timeoutMs: 30000, what: 'the terrain tiles' });
    await press(driver, { css: '#placementList button[data-key="p-1"]' });
    await clickWhenEnabled(driver, 'placementStage', 'a valid placement');
    const map = await driver.findElement({ id: 'placementMap' });
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', map);
    // The drag as the canvas receives it: pointer events at the spawn, then 25 pixels
    // right and up (10 tiles at the start scale of 2.5 pixels a tile).
    await driver.executeScript(`
      const canvas = arguments[0];
      const box = canvas.getBoundingClientRect();
      const x = box.left + canvas.clientLeft + canvas.clientWidth / 2;
      const y = box.top + canvas.clientTop + canvas.clientHeight / 2;
      const send = (type, dx, dy) => canvas.dispatchEvent(new PointerEvent(type,
        { bubbles: true, pointerId: 1, button: 0, buttons: type === 'pointerup' ? 0 : 1, clientX: x + dx, clientY: y + dy }));
      send('pointerdown', 0, 0);
      send('pointermove', 12, -12);
      send('pointermove', 25, -25);
      send('pointerup', 25, -25);`, map);
    const field = (key) => driver.executeScript(`return document.getElementById('placementField-${key}').value`);
    await waitFor(async () => (await field('x')) === '3210' && (await field('y')) === '3210', { what: 'the dragged spawn' });
    await shot('window-placement-map');
    await clickWhenEnabled(driver, 'placementStage', 'the moved placement to validate');
    await waitFor(async () => (await textOf(driver, 'placementStatus'))?.startsWith('Staged update'), { what: 'the staged draft' });
    await waitFor(async () => driver.executeScript("return !!document.querySelector('#placementQueue input[data-draft]')"),
      { what: 'the draft queue' });
    await press(driver, { css: '#placementQueue input[data-draft]' });
    await press(driver, { id: 'placementPreview' });
    await waitFor(async () => driver.executeScript("return !document.getElementById('placementPlan').classList.contains('hide')"),
      { what: 'the placement plan' });
    await press(driver, { id: 'placementUnderstand' });
    await clickWhenEnabled(driver, 'placementPublish', 'a publishable placement plan');
    await acceptAlert(driver);
    await waitFor(async () => (await textOf(driver, 'placementQueueStatus'))?.startsWith('Published revision'),
      { what: 'the placement publication' });
    assert.match(await textOf(driver, 'placementQueueStatus'), /backup placements-backup-1 · 4 static spawns reloaded/);
    await waitFor(async () => driver.executeScript(
      "return document.querySelector('#placementList button[data-key=\"p-1\"]').textContent.includes('(3210, 3210)')"),
    { what: 'the published spawn in the list' });
    const tiles = (await emulatorControl('GET', 'requests')).filter((r) => r.path.includes('/npc-placements/underlay/'));
    assert.ok(tiles.length >= 4, `${tiles.length} terrain tiles requested`);
  });
});
