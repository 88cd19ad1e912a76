// The staff console and a map editor in the real launcher window as the demo
// staff account, against the services emulator: the admin view's counters and
// state, a kick that removes the row, a kick after the right was revoked at
// the services (the permission message, no kick request), maintenance: a
// cancelled message changes nothing, a message switches the launcher into
// maintenance with a desktop notification; and a stub map-editor package
// chosen through the folder dialog starts. Screenshots of both views and of
// the maintenance screen are kept in the artefacts folder.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';

import { until } from 'selenium-webdriver';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { startNotifyMonitor, startPrivateBus } from '../support/session-bus.mjs';
import {
  openLauncherWindow, pane, screenshotDisplay, signInThroughWindow, waitFor,
} from '../support/window.mjs';

const run = promisify(execFile);
const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };
const MAINTENANCE_QUESTION = 'Maintenance message (shown on every launcher):';

// The stub editor writes a line to standard error and stays for a few
// seconds: long enough to count as started, short enough to end by itself.
const STUB_EDITOR = `package com.rspsi.world;
public class WorldEditor {
  public static void main(String[] args) throws Exception {
    System.err.println("stub world editor up");
    Thread.sleep(4000);
  }
}
`;

async function stubEditorPackage(home) {
  const src = path.join(home, 'stub-src', 'com', 'rspsi', 'world');
  await mkdir(src, { recursive: true });
  await writeFile(path.join(src, 'WorldEditor.java'), STUB_EDITOR);
  const root = path.join(home, 'Downloads', 'talvo-map-editor-0.9');
  await mkdir(path.join(root, 'lib'), { recursive: true });
  const classes = path.join(home, 'stub-classes');
  await run('javac', ['-d', classes, path.join(src, 'WorldEditor.java')]);
  await run('jar', ['cf', path.join(root, 'lib', 'WorldEditor-0.9.jar'), '-C', classes, '.']);
  return root;
}

// The element's text, or null while the view's fragment is not in yet.
function textOf(driver, id) {
  return driver.executeScript('const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);
}

function playerNames(driver) {
  return driver.executeScript("return [...document.querySelectorAll('#serverRows tr td:first-child')].map((td) => td.textContent)");
}

async function alertText(driver, { accept = true, keys } = {}) {
  const dialog = await driver.wait(until.alertIsPresent(), 15000);
  const text = await dialog.getText();
  if (keys !== undefined) await dialog.sendKeys(keys);
  if (accept) await dialog.accept();
  else await dialog.dismiss();
  return text;
}

async function requestsTo(pathPrefix) {
  return (await emulatorControl('GET', 'requests')).filter((request) => request.path.startsWith(pathPrefix));
}

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

describe('the staff console in the launcher window', () => {
  it('counters, kick, a revoked right, maintenance and a map editor', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    const editorRoot = await stubEditorPackage(home);
    // The privacy notice of the first sign-in, then the editor folder.
    await writeFile(path.join(home, 'dialog-answers'), [
      { dialog: 'message', button: 'Got it' },
      { dialog: 'folder', path: path.dirname(editorRoot) },
    ].map((line) => `${JSON.stringify(line)}\n`).join(''));
    const bus = await startPrivateBus(home);
    const notifications = await startNotifyMonitor(home, bus.address);
    const { driver } = await openLauncherWindow(t, home, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await signInThroughWindow(driver, STAFF);

    // Admin: the counters and the state from the services.
    await driver.findElement({ css: '.sidebar [data-view="admin"]' }).click();
    await waitFor(async () => (await textOf(driver, 'adminAppeals')) === '3 open appeals', { what: 'the admin counters' });
    await waitFor(async () => (await textOf(driver, 'adminStatus')) === 'Online', { what: 'the server state' });
    assert.equal(await textOf(driver, 'adminPlayers'), '3');
    assert.equal(await textOf(driver, 'adminVersions'), 'v1.4.2 · v2.0.7 · v3.10');
    await shot('window-admin-view');

    // Server: a kick removes the row.
    await driver.findElement({ css: '.sidebar [data-view="server"]' }).click();
    await waitFor(async () => (await playerNames(driver)).length === 3, { what: 'the live players' });
    await shot('window-server-view');
    await driver.findElement({ css: '[aria-label="Kick Aldric"]' }).click();
    assert.equal(await alertText(driver), 'Kick Aldric from the game?');
    await waitFor(async () => !(await playerNames(driver)).includes('Aldric'), { what: 'the kicked row to go' });
    assert.deepEqual(await playerNames(driver), ['Brynja', 'Corvin']);

    // The kick right revoked at the services: the next kick is refused
    // before anything but the account check goes out.
    const granted = (await emulatorControl('GET', 'server')).players.length;
    assert.equal(granted, 2);
    const me = await emulatorControl('POST', 'identity/account', { email: STAFF.email, permissions: ['view-admin', 'game.live-sync', 'game.cachemanager'] });
    assert.ok(!me.permissions.includes('game.command.kick'));
    await emulatorControl('DELETE', 'requests');
    await driver.findElement({ css: '[aria-label="Kick Brynja"]' }).click();
    assert.equal(await alertText(driver), 'Kick Brynja from the game?');
    assert.equal(await alertText(driver), 'Kick failed: this action requires the game.command.kick permission');
    assert.deepEqual(await requestsTo('/api/launcher/kick'), []);
    assert.equal((await requestsTo('/api/launcher/me')).length, 1);

    // A map editor from a package chosen through the folder dialog.
    await driver.executeScript("document.querySelector('[data-map-editor=\"talvo\"]').click()");
    await waitFor(async () => (await textOf(driver, 'mapEditorStatus')) === 'Started Talvo Map Editor (2D).',
      { timeoutMs: 60000, what: 'the map editor to start' });
    assert.equal(await readFile(path.join(home, 'Talvo', 'map-editor-folder'), 'utf8'), editorRoot);
    await waitFor(async () => (await readFile(path.join(home, 'Talvo', 'map-editors.log'), 'utf8').catch(() => ''))
      .includes('stub world editor up'), { what: 'the editor\'s standard error in map-editors.log' });

    // Maintenance: cancelling the message changes nothing.
    const maintenance = await driver.findElement({ id: 'serverMaintenance' });
    await maintenance.click();
    assert.equal(await alertText(driver, { accept: false }), MAINTENANCE_QUESTION);
    await waitFor(async () => !(await maintenance.isSelected()), { what: 'the switch to flip back' });
    assert.deepEqual(await requestsTo('/api/launcher/maintenance'), []);
    assert.equal((await emulatorControl('GET', 'launcher-document')).maintenance, false);

    // With a message the game goes into maintenance, and so does the launcher.
    await maintenance.click();
    assert.equal(await alertText(driver, { keys: 'Back at six' }), MAINTENANCE_QUESTION);
    await waitFor(async () => (await pane(driver)) === 'updating', { what: 'the maintenance screen' });
    const document = await emulatorControl('GET', 'launcher-document');
    assert.deepEqual([document.maintenance, document.maintenance_message], [true, 'Back at six']);
    const toasts = await notifications.until((calls) => calls.some((call) => call[2] === 'Talvo is entering maintenance'));
    const toast = toasts.find((call) => call[2] === 'Talvo is entering maintenance');
    assert.equal(toast[3], 'Back at six');
    await shot('window-maintenance');
  });
});
