// The cache build in the real launcher window as the demo staff account, against
// the services emulator: a raw sprite folder chosen through the folder dialog is
// imported with its progress shown, a full repack runs until it is verified, and
// the build is saved through the save dialog as a ZIP whose SHA-256 is the one
// the services verified. Screenshots of the panel are kept in the artefacts.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };
const FILES = 40;

const textOf = (driver, id) => driver.executeScript(`return document.getElementById('${id}')?.textContent ?? ''`);

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

async function rawFolder(home) {
  const folder = path.join(home, 'raw-sprites');
  await mkdir(path.join(folder, 'groups'), { recursive: true });
  for (let i = 0; i < FILES - 1; i += 1) await writeFile(path.join(folder, `icon_${i}.png`), `png bytes ${i}`);
  await writeFile(path.join(folder, 'groups', '4_12_0.toml'), 'frames = 1\n');
  await writeFile(path.join(folder, 'README.txt'), 'not a sprite');
  return folder;
}

describe('the cache build in the launcher window', () => {
  it('imports a raw folder with progress, repacks and saves the verified ZIP', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    await emulatorControl('POST', 'repack', { stepMs: 400, cacheBytes: 2 * 1024 * 1024 });
    const folder = await rawFolder(home);
    const target = path.join(home, 'saved', 'talvo-cache.zip');
    await mkdir(path.dirname(target));
    await writeFile(path.join(home, 'dialog-answers'), [
      { dialog: 'message', button: 'Got it' },
      { dialog: 'folder', path: folder },
      { dialog: 'save', path: target },
    ].map((line) => `${JSON.stringify(line)}\n`).join(''));

    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver, STAFF);
    await driver.findElement({ css: '.sidebar [data-view="cache"]' }).click();
    await waitFor(async () => (await textOf(driver, 'cacheRepackRaw')).startsWith('Using current'),
      { what: 'the repack panel' });

    // Every status line the panel shows, to see the import's progress events.
    await driver.executeScript(`window.repackStatusSeen = [];
      const node = document.getElementById('cacheRepackStatus');
      new MutationObserver(() => window.repackStatusSeen.push(node.textContent))
        .observe(node, { childList: true, characterData: true, subtree: true });`);
    // The panel sits below the history: bring it into view to use it.
    await driver.executeScript("document.querySelector('.cache-repack-card').scrollIntoView({ block: 'end', behavior: 'instant' })");
    await driver.findElement({ id: 'cacheRepackImport' }).click();
    await waitFor(async () => (await textOf(driver, 'cacheRepackStatus')).startsWith('Imported'),
      { timeoutMs: 30000, what: 'the import to finish' });
    assert.equal(await textOf(driver, 'cacheRepackStatus'), `Imported ${FILES} raw sprite files. Skipped 1 other file.`);
    const seen = await driver.executeScript('return window.repackStatusSeen');
    assert.ok(seen.includes(`Importing raw sprites · ${FILES} / ${FILES}`), seen.join(' | '));
    assert.match(await textOf(driver, 'cacheRepackRaw'), new RegExp(`^${FILES} imported raw sprite files · `));
    const asked = (await readFile(path.join(home, 'dialog-answers.log'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(asked[1].title, 'Choose raw Sprites or sprite-groups folder');
    await shot('window-cache-repack-imported');

    await driver.findElement({ id: 'cacheRepackStart' }).click();
    await waitFor(async () => (await textOf(driver, 'cacheRepackJob')).includes(' · '), { what: 'the running build' });
    await shot('window-cache-repack-running');
    await waitFor(async () => (await textOf(driver, 'cacheRepackJob')).startsWith('Build complete'),
      { timeoutMs: 30000, what: 'the build to complete' });
    assert.equal(await driver.findElement({ id: 'cacheRepackSave' }).isEnabled(), true);

    await driver.findElement({ id: 'cacheRepackSave' }).click();
    await waitFor(async () => (await textOf(driver, 'cacheRepackStatus')).startsWith('Full cache build saved'),
      { timeoutMs: 30000, what: 'the saved build' });
    assert.equal(await textOf(driver, 'cacheRepackStatus'), `Full cache build saved: ${target}`);
    const [build] = (await emulatorControl('GET', 'repack')).builds;
    const saved = await readFile(target);
    assert.deepEqual([saved.length, createHash('sha256').update(saved).digest('hex')], [build.bytes, build.sha256]);
    assert.deepEqual(await readdir(path.dirname(target)), ['talvo-cache.zip'], 'no part file left behind');
    await shot('window-cache-repack-saved');
  });
});
