// A fresh installation from the Debian package needs no download: the
// package unpacked into a root of its own, its launcher started through
// /usr/bin with a fresh home against the services emulator, whose runtime
// archive and client release files all fail. The player signs in, the
// runtime and the client come from the package's payload, and Play starts
// that client.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  openLauncherWindow, readLog, screenshotDisplay, signInThroughWindow, waitFor,
} from '../support/window.mjs';

const run = promisify(execFile);
const debFile = process.env.TALVO_DEB_FILE;
const payload = (root) => path.join(root, 'usr', 'lib', 'talvo-launcher', 'payload');

const rowStates = (driver) => driver.executeScript(`return [...document.querySelectorAll('[data-loader-row]')]
  .map((row) => ({ row: row.dataset.loaderRow, done: row.classList.contains('loader-done'),
    text: row.querySelector('.loader-state').textContent }))`);
const playButton = (driver) => driver.executeScript(
  'const b = document.getElementById("playButton"); return { text: b.textContent.trim(), disabled: b.disabled }');

// Every download the launcher could make instead of using the payload fails
// for as long as the test runs: the runtime archive and each file of every
// published client release.
async function failDownloads() {
  const { releases } = await emulatorControl('GET', 'releases');
  const paths = ['/runtimes/jre-linux-x64.zip',
    ...releases.flatMap((release) => Object.values(release.files).map((file) => new URL(file.url).pathname))];
  for (const target of paths) {
    await emulatorControl('POST', 'faults', { path: target, times: 0, status: 503, body: { error: 'unavailable' } });
  }
  return paths;
}

describe('the unpacked Debian package', () => {
  it('installs the runtime and the client from its payload and plays without a download', async (t) => {
    assert.ok(debFile, 'TALVO_DEB_FILE names the package the build made');
    const root = await mkdtemp(path.join(tmpdir(), 'talvo-package-root-'));
    t.after(() => rm(root, { recursive: true, force: true }));
    await run('dpkg-deb', ['-x', debFile, root]);

    const home = await makeHome(t);
    const installRoot = path.join(home, 'Talvo');
    await emulatorControl('POST', 'reset');
    await emulatorControl('DELETE', 'requests');
    const failing = await failDownloads();
    await mkdir(installRoot, { recursive: true });
    await writeFile(path.join(installRoot, 'talvo-standin.txt'), 'mode=clean\nrecords=2\nrunMillis=2000\n');

    const { driver } = await openLauncherWindow(t, home, { binary: path.join(root, 'usr', 'bin', 'talvo-launcher') });
    // Every progress report of the preparation rows, as the page receives them.
    await driver.executeScript(`window.testProgress = [];
      window.talvo.runtime.on('loader:progress', (progress) => window.testProgress.push(progress));`);
    await signInThroughWindow(driver);

    const rows = await waitFor(async () => {
      const states = await rowStates(driver);
      return states.length === 4 && states.every((state) => state.done) && states;
    }, { timeoutMs: 120000, intervalMs: 500, what: 'the four preparation rows to finish' });
    const texts = Object.fromEntries(rows.map((state) => [state.row, state.text]));
    assert.equal(texts.jre, 'Installed · Temurin 21');
    assert.equal(texts.client, 'Ready · v1.0.0.1');
    const reports = await driver.executeScript('return window.testProgress');
    const details = (loader) => reports.filter((report) => report.loader === loader).map((report) => report.detail);
    assert.ok(details('jre').includes('Installed from package · Temurin 21'), details('jre').join(' | '));
    assert.ok(details('client').includes('Checking protected package seed'), details('client').join(' | '));
    assert.deepEqual(reports.filter((report) => /download|First-run install/i.test(`${report.title} ${report.detail}`)), []);
    await screenshotDisplay('package-prepared');

    // What is installed is the payload's, byte for byte.
    for (const name of ['Talvo.jar', 'Talvo.jar.ed25519', 'Talvo.jar.release.json', 'Talvo.jar.release.json.ed25519']) {
      assert.deepEqual(await readFile(path.join(installRoot, name)), await readFile(path.join(payload(root), 'client', name)), name);
    }
    assert.deepEqual(await readFile(path.join(installRoot, 'jre', 'lib', 'jvm.cfg')),
      await readFile(path.join(payload(root), 'jre', 'lib', 'jvm.cfg')));
    const log = await readLog(home);
    assert.match(log, / seeded signed-package Java runtime\n/);
    assert.match(log, / seeded signed-package Talvo\.jar\n/);
    assert.match(log, / signed release refresh unavailable; using last verified client: /);

    await driver.findElement({ id: 'playButton' }).click();
    await waitFor(async () => (await playButton(driver)).text === 'Stop', { timeoutMs: 60000, what: 'the button to read Stop' });
    await screenshotDisplay('package-playing');
    await waitFor(async () => (await playButton(driver)).text === 'Play', { timeoutMs: 60000, what: 'the client to exit' });
    assert.match(await readLog(home), / game exited: code=0 err=ok\n/);

    // Nothing was fetched from where the payload stood in: every request
    // for a runtime archive or a release file was one of the failing ones.
    const requests = await emulatorControl('GET', 'requests');
    const downloads = requests.map((request) => new URL(request.path, 'https://x').pathname)
      .filter((target) => target.startsWith('/runtimes/') || target.startsWith('/client-releases/'));
    assert.deepEqual(downloads.filter((target) => !failing.includes(target)), []);
  });
});
