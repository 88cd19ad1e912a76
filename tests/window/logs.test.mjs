// The log viewer in the real launcher window as the demo staff account,
// against the services emulator and the Java stand-in game client: while the
// stand-in floods its log, the combined pane streams the client's and the
// launcher's lines; a regular-expression filter, and literal text when the
// expression is invalid; pause and resume; clear; export through the save
// dialog; upload puts the link on the clipboard. Then the stand-in dies with
// a fatal error: one desktop notification on the test's own session bus,
// the crash tab's badge, the fatal-error file in the crash pane, and a 3 MiB
// fatal-error file read as truncated. Screenshots of the combined pane during
// the flood and of the crash pane are kept in the artefacts folder.
import assert from 'node:assert/strict';
import { appendFile, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { Key } from 'selenium-webdriver';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { startNotifyMonitor, startPrivateBus } from '../support/session-bus.mjs';
import {
  openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor,
} from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };
const FLOOD = 100000;
const CRASH_TITLE = 'Talvo client exited unexpectedly';

const rowStates = (driver) => driver.executeScript(`return [...document.querySelectorAll('[data-loader-row]')]
  .map((row) => row.classList.contains('loader-done'))`);
const playText = (driver) => driver.executeScript('return document.getElementById("playButton").textContent.trim()');
const textOf = (driver, id) => driver.executeScript(
  'const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);

// The rows the viewer's list shows, in order: source and message.
const rows = (driver) => driver.executeScript(`return [...document.querySelectorAll('#logsList .logs-row')]
  .filter((row) => !row.hidden).map((row) => ({ src: row.dataset.src, msg: row.querySelector('.logs-msg').textContent }))`);

// The view module's own state, from the same module instance the page loaded.
const viewState = (driver) => driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
  import(new URL('js/logs/logs-view.js', document.baseURI).href).then((view) => done(view.viewState()), (e) => done(String(e)));`);
// One poll of the active pane, as the view's timer runs it.
const pollOnce = (driver) => driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
  import(new URL('js/logs/logs-view.js', document.baseURI).href).then((view) => view.poll()).then(() => done(true), (e) => done(String(e)));`);

async function setFilter(driver, text) {
  const filter = await driver.findElement({ id: 'logsFilter' });
  await filter.clear();
  // clear() fires no input event; the script does, as typing would.
  await driver.executeScript(`const input = document.getElementById('logsFilter'); input.value = arguments[0];
    input.dispatchEvent(new Event('input'));`, text);
}

// Waits until the list shows rows that all match `every` and pass `test`:
// the list redraws at the next animation frame, so rows read right after a
// filter change may still be the old ones.
async function rowsMatching(driver, every, test, what) {
  return waitFor(async () => {
    const shown = await rows(driver);
    return shown.every((row) => every.test(row.msg)) && test(shown) && shown;
  }, { timeoutMs: 30000, what });
}

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

// The button's answer text (it changes back after a few seconds).
// A time-out names every text the button showed meanwhile.
async function buttonSays(driver, id, test, what) {
  const seen = [];
  try {
    return await waitFor(async () => {
      const text = await textOf(driver, id);
      if (seen.at(-1) !== text) seen.push(text);
      return test(text) && text;
    }, { what });
  } catch (error) {
    throw new Error(`${error.message}; the button showed ${JSON.stringify(seen)}`);
  }
}

describe('the log viewer in the launcher window', () => {
  it('streams a flood, filters, pauses, clears, exports, uploads and shows a crash', async (t) => {
    const home = await makeHome(t);
    const root = path.join(home, 'Talvo');
    const latest = path.join(root, 'logs', 'session-latest.txt');
    const exported = path.join(home, 'exported-lines.txt');
    await emulatorControl('POST', 'reset');
    await emulatorControl('DELETE', 'log-uploads');
    await emulatorControl('DELETE', 'crash-relays');
    await mkdir(root, { recursive: true });
    // The flood, then the client stays long enough for the viewer's checks
    // while it runs; it then exits cleanly by itself.
    await writeFile(path.join(root, 'talvo-standin.txt'), `mode=flood\nfloodRecords=${FLOOD}\nrunMillis=45000\n`);
    // The privacy notice of the first sign-in, then the export's save dialog.
    await writeFile(path.join(home, 'dialog-answers'), [
      { dialog: 'message', button: 'Got it' },
      { dialog: 'save', path: exported },
    ].map((line) => `${JSON.stringify(line)}\n`).join(''));
    const bus = await startPrivateBus(home);
    const notifications = await startNotifyMonitor(home, bus.address);
    const { driver } = await openLauncherWindow(t, home, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await signInThroughWindow(driver, STAFF);

    await waitFor(async () => {
      const done = await rowStates(driver);
      return done.length === 4 && done.every(Boolean);
    }, { timeoutMs: 180000, intervalMs: 500, what: 'the four preparation rows to finish' });
    await driver.findElement({ id: 'playButton' }).click();
    await waitFor(async () => (await playText(driver)) === 'Stop', { timeoutMs: 60000, what: 'the game to run' });

    // The combined pane streams the flood while the client runs.
    // (The launcher's lines of each poll come after the client's, so the
    // flood's lines are looked for through a filter, not at the list's end.)
    await driver.findElement({ css: '.sidebar [data-view="client-logs"]' }).click();
    await waitFor(() => driver.executeScript(
      'return document.querySelector(\'section[data-view="client-logs"].active #logsFilter\') !== null'),
    { what: 'the log viewer to show' });
    await setFilter(driver, 'record \\d+ of 100000$');
    const flood = await rowsMatching(driver, /record \d+ of 100000$/, (shown) => shown.length > 0, 'flood lines in the combined pane')
      .catch(async (error) => {
        throw new Error(`${error.message}; status: ${await textOf(driver, 'logsStatus')}; rows: ${JSON.stringify(await rows(driver))}`);
      });
    assert.ok(flood.every((row) => /\[standin\] (INFO|WARN) record \d+ of 100000$/.test(row.msg)), JSON.stringify(flood[0]));
    assert.equal(await playText(driver), 'Stop', 'the flood reached the viewer while the client ran');
    // The screenshot: the flood's warnings beside the launcher's larger
    // ingest flushes, both sources in one pane.
    await setFilter(driver, '\\] WARN record|flushed \\d{4,} entries');
    await rowsMatching(driver, /\] WARN record|flushed \d{4,} entries/, (shown) => shown.length > 0, 'the screenshot\'s rows');
    await shot('window-logs-combined-flood');

    // A regular expression: the flood's last ten records, from the client's log.
    await setFilter(driver, 'record 9999\\d of 100000$');
    const last = await rowsMatching(driver, /record 9999\d of 100000$/, (shown) => shown.length === 10, 'the last ten records');
    assert.deepEqual(last.map((row) => row.msg.replace(/^.* record /, '')),
      Array.from({ length: 10 }, (_, index) => `${99990 + index} of 100000`));
    assert.ok(last.every((row) => row.src === 'session-latest.txt'), JSON.stringify(last[0]));
    assert.match(await textOf(driver, 'logsStatus'), /^Streaming · 10 of [\d,]+ lines \(filtered\)$/);
    // The launcher's own lines in the same pane, while the client still runs.
    await setFilter(driver, 'launched game: pid=\\d+');
    const launched = await rowsMatching(driver, /launched game: pid=\d+$/, (shown) => shown.length >= 1, 'the launcher\'s launch line');
    assert.ok(launched.every((row) => row.src === 'launcher.log'), JSON.stringify(launched));
    assert.equal(await playText(driver), 'Stop');

    // An invalid expression filters by its literal text.
    await appendFile(latest, '2026-12-16T20:00:00Z [standin] INFO odd (x paren line\n');
    await setFilter(driver, 'odd (x');
    const odd = await rowsMatching(driver, /odd \(x/, (shown) => shown.length === 1, 'the literal-text match');
    assert.match(odd[0].msg, /odd \(x paren line$/);

    // Export writes the filtered lines to the file the save dialog chose.
    await driver.findElement({ id: 'logsExport' }).click();
    await buttonSays(driver, 'logsExport', (text) => text === `Saved to ${exported}`, 'the export to be saved');
    const saved = await readFile(exported, 'utf8');
    assert.match(saved, /^\[20:00:00\] INFO {2}session-latest\.txt — .*odd \(x paren line\n$/);
    const asked = (await readFile(path.join(home, 'dialog-answers.log'), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(asked.map((entry) => entry.dialog), ['message', 'save']);
    // The export's answer widens its button, and the action buttons wrap,
    // until it changes back a few seconds later: a click aimed at a button
    // just before that change lands beside it once the row has moved.
    await buttonSays(driver, 'logsExport', (text) => text === 'Export', 'the export button to show its label again');

    // Pause: polls add nothing until Resume, which catches up.
    await setFilter(driver, 'pause marker');
    await rowsMatching(driver, /pause marker/, (shown) => shown.length === 0, 'no row for the filter yet');
    await driver.findElement({ id: 'logsPause' }).click();
    assert.equal(await textOf(driver, 'logsPause'), 'Resume');
    assert.match(await textOf(driver, 'logsStatus'), /^Paused · 0 of [\d,]+ lines \(filtered\)$/);
    await appendFile(latest, '2026-12-16T20:00:01Z [standin] INFO pause marker\n');
    assert.equal(await pollOnce(driver), true);
    assert.equal(await pollOnce(driver), true);
    assert.deepEqual(await rows(driver), []);
    await driver.findElement({ id: 'logsPause' }).click();
    assert.equal(await textOf(driver, 'logsPause'), 'Pause');
    await rowsMatching(driver, /pause marker$/, (shown) => shown.length === 1 && /pause marker$/.test(shown[0].msg), 'the line written while paused');

    // Clear empties the pane; only lines written after it come back.
    await setFilter(driver, '');
    await driver.findElement({ id: 'logsClear' }).click();
    await waitFor(async () => (await viewState(driver)).settled === true, { what: 'the poll after the clear' });
    await appendFile(latest, '2026-12-16T20:00:02Z [standin] INFO after the clear\n');
    await setFilter(driver, 'record \\d+ of|after the clear');
    const cleared = await rowsMatching(driver, /record \d+ of|after the clear/,
      (shown) => shown.some((row) => /after the clear$/.test(row.msg)), 'the line written after the clear');
    assert.deepEqual(cleared.map((row) => row.msg.replace(/^.*\] INFO /, '')), ['after the clear']);

    // Upload: the link of the finished upload lands on the clipboard.
    await driver.findElement({ id: 'logsUpload' }).click();
    await buttonSays(driver, 'logsUpload', (text) => text === 'Link copied!', 'the upload link to be copied');
    const { uploads } = await emulatorControl('GET', 'log-uploads');
    assert.equal(uploads.length, 1);
    assert.match(uploads[0].filename, /^client-log-\d{8}-\d{6}\.txt$/);
    assert.match(uploads[0].url, /^https:\/\/talvo\.test\/logs\/[0-9a-f]{32}$/);
    // Pasted into the page's filter field, as a person would.
    await setFilter(driver, '');
    const filter = await driver.findElement({ id: 'logsFilter' });
    await filter.click();
    await filter.sendKeys(Key.CONTROL, 'v', Key.NULL);
    assert.equal(await filter.getAttribute('value'), uploads[0].url);
    await setFilter(driver, '');

    // The flood's client ends cleanly: no notification for it.
    await waitFor(async () => (await playText(driver)) === 'Play', { timeoutMs: 90000, what: 'the flood client to exit' });

    // A fatal error: one notification on this test's bus, the crash badge,
    // and the stand-in's fatal-error file in the crash pane.
    await writeFile(path.join(root, 'talvo-standin.txt'), 'mode=fatal\nrecords=3\nrunMillis=500\n');
    await driver.findElement({ css: '.sidebar [data-view="home"]' }).click();
    await driver.findElement({ id: 'playButton' }).click();
    const toasts = await notifications.until((calls) => calls.some((call) => call[2] === CRASH_TITLE));
    await waitFor(async () => (await playText(driver)) === 'Play', { timeoutMs: 60000, what: 'the crashed client to be gone' });
    const fatalFile = (await readdir(root)).find((name) => /^hs_err_pid\d+\.log$/.test(name));
    assert.ok(fatalFile, 'the stand-in left its fatal-error file');
    await driver.findElement({ css: '.sidebar [data-view="client-logs"]' }).click();
    await driver.findElement({ id: 'logsTab-crash' }).click();
    await waitFor(async () => (await textOf(driver, 'logsCrashBadge')) === '1', { what: 'the crash badge' });
    assert.equal(await driver.findElement({ id: 'logsCrashBadge' }).isDisplayed(), true);
    const crashRows = await rowsMatching(driver, /^# /, (shown) => shown.some((row) => /fatal error has been detected/.test(row.msg)),
      'the fatal-error file in the crash pane');
    assert.ok(crashRows.every((row) => row.src === fatalFile), JSON.stringify(crashRows));
    assert.match(await textOf(driver, 'logsTitle'), new RegExp(`^${fatalFile.replace('.', '\\.')} · \\d{4}-\\d{2}-\\d{2} `));
    assert.equal(await driver.findElement({ id: 'logsCrashSelect' }).getAttribute('value'), path.join(root, fatalFile));
    await shot('window-logs-crash');

    // A fatal-error file of 3 MiB: read as truncated.
    const big = path.join(root, 'hs_err_pid424242.log');
    const line = `# ${'x'.repeat(98)}\n`;
    await writeFile(big, line.repeat(3 * 1048576 / line.length));
    await waitFor(async () => (await textOf(driver, 'logsCrashBadge')) === '2', { what: 'the second crash file in the list' });
    await driver.executeScript(`const select = document.getElementById('logsCrashSelect'); select.value = arguments[0];
      select.dispatchEvent(new Event('change'));`, big);
    await waitFor(async () => (await textOf(driver, 'logsTitle')).startsWith('hs_err_pid424242.log (truncated to 1 MB) · '),
      { what: 'the truncated title' });

    // The signed-in staff member's crash went to the services once.
    const relays = await waitFor(async () => {
      const sent = (await emulatorControl('GET', 'crash-relays')).relays;
      return sent.length > 0 && sent;
    }, { what: 'the crash relay' });
    assert.equal(relays.length, 1);
    assert.equal(relays[0].body.exit_code, 134);
    assert.equal(path.basename(relays[0].body.hs_err_path), fatalFile);

    // Exactly one notification, for the crash.
    assert.deepEqual(toasts.filter((call) => call[2] === CRASH_TITLE).map((call) => call[3]),
      ['Exit code 134. Support bundle is preparing in the launcher.']);
    const all = await notifications.until(() => true);
    assert.equal(all.length, 1, JSON.stringify(all));
  });
});
