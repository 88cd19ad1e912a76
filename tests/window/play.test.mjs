// The launcher's first main path in the real window, against the services
// emulator and the Java stand-in game client: the player signs in, the
// preparation rows finish, Play starts the verified client, its log records
// reach the services tagged with its game session, and when it exits the
// button offers Play again.
import assert from 'node:assert/strict';
import { mkdir, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  readLog, screenshotDisplay, signInThroughWindow, openLauncherWindow, waitFor,
} from '../support/window.mjs';

const RECORDS = 12;

const rowStates = (driver) => driver.executeScript(`return [...document.querySelectorAll('[data-loader-row]')]
  .map((row) => ({ row: row.dataset.loaderRow, done: row.classList.contains('loader-done'),
    text: row.querySelector('.loader-state').textContent }))`);
const playButton = (driver) => driver.executeScript(
  'const b = document.getElementById("playButton"); return { text: b.textContent.trim(), disabled: b.disabled }');
const caption = (driver) => driver.executeScript('return document.getElementById("playCaption").textContent');

describe('playing in the launcher window', () => {
  it('signs in, prepares, plays the stand-in client and sees it exit', async (t) => {
    const home = await makeHome(t);
    const root = path.join(home, 'Talvo');
    await emulatorControl('POST', 'reset');
    await emulatorControl('DELETE', 'log-ingest');
    // The stand-in reads what to do from its working directory, the install root.
    await mkdir(root, { recursive: true });
    await writeFile(path.join(root, 'talvo-standin.txt'), `mode=clean\nrecords=${RECORDS}\nrunMillis=3000\n`);

    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver);

    // A fresh home: the runtime and the signed client are installed from the emulator.
    const rows = await waitFor(async () => {
      const states = await rowStates(driver);
      return states.length === 4 && states.every((state) => state.done) && states;
    }, { timeoutMs: 180000, intervalMs: 500, what: 'the four preparation rows to finish' });
    const texts = Object.fromEntries(rows.map((state) => [state.row, state.text]));
    assert.equal(texts.launcher, 'Up to date · v3.10');
    assert.equal(texts.jre, 'Installed · Temurin 21');
    assert.match(texts.client, /^Ready · v\d+(\.\d+)+$/);
    assert.equal(texts.cache, 'Client-managed · hydrates on launch');

    assert.deepEqual(await playButton(driver), { text: 'Play', disabled: false });
    await driver.findElement({ id: 'playButton' }).click();
    await waitFor(async () => (await playButton(driver)).text === 'Stop', { timeoutMs: 60000, what: 'the button to read Stop' })
      .catch(async (error) => { throw new Error(`${error.message}; caption: ${await caption(driver)}`); });
    assert.equal(await caption(driver), 'Game running · click Stop to quit');
    const shot = await screenshotDisplay('window-playing');
    assert.ok(shot.spread > 0.02, `screenshot ${shot.file} looks blank`);

    // The client exits by itself after its records; the page follows.
    await waitFor(async () => (await playButton(driver)).text === 'Play', { timeoutMs: 60000, what: 'the button to read Play again' });
    assert.equal(await caption(driver), 'Ready · click to launch');

    // Its records arrive at the services in batches tagged with the session
    // the client announced, the one its own session log is named after.
    const batches = await waitFor(async () => {
      const { batches: received } = await emulatorControl('GET', 'log-ingest');
      return received.flatMap((batch) => batch.entries).length >= RECORDS && received;
    }, { timeoutMs: 30000, what: `${RECORDS} records at the services` });
    const sessions = new Set(batches.map((batch) => batch.session_uuid));
    const logs = (await readdir(path.join(root, 'logs'))).filter((name) => /^session-.+\.log$/.test(name));
    assert.deepEqual([...sessions], [logs[0].replace(/^session-(.+)\.log$/, '$1')]);
    assert.equal(batches.flatMap((batch) => batch.entries).length, RECORDS);

    const log = await readLog(home);
    assert.match(log, / launched game: pid=\d+\n/);
    assert.match(log, / game exited: code=0 err=ok\n/);
  });
});
