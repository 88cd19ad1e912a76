// The model browser and the sequence editor in the real launcher window as
// the demo staff account, against the services emulator: a "type3" model in
// 3D with its trailer, palette and the three drawing modes, exported as OBJ +
// MTL and as PNG; the "Walk" sequence playing on a model, retimed and saved,
// and read back. Screenshots of the 3D view and the sequence editor are kept
// in the artefacts folder.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };

function textOf(driver, id) {
  return driver.executeScript('const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);
}

// Pixels of the preview canvas in `host` that differ from its background.
function drawnPixels(driver, host) {
  return driver.executeScript(`
    const canvas = document.querySelector('#' + arguments[0] + ' canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let other = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (Math.abs(pixels[i] - 10) + Math.abs(pixels[i + 1] - 14) + Math.abs(pixels[i + 2] - 18) > 30) other += 1;
    }
    return other;`, host);
}

const click = (driver, selector) => driver.executeScript('document.querySelector(arguments[0]).click()', selector);

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

describe('the model browser and sequence editor in the launcher window', () => {
  it('shows a model in 3D, exports it, and plays, retimes and saves a sequence', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    const picture = path.join(home, 'model.png');
    // The privacy notice of the first sign-in, then the PNG export's save dialog.
    await writeFile(path.join(home, 'dialog-answers'), [
      { dialog: 'message', button: 'Got it' },
      { dialog: 'save', path: picture },
    ].map((line) => `${JSON.stringify(line)}\n`).join(''));
    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver, STAFF);

    await click(driver, '.sidebar [data-view="model"]');
    await waitFor(async () => (await driver.executeScript("return document.querySelectorAll('#modelList li').length")) > 0,
      { what: 'the model list' });
    await driver.executeScript("const input = document.getElementById('modelSearch'); input.value = 'sample'; input.dispatchEvent(new Event('input'))");
    await waitFor(() => driver.executeScript("return document.querySelector('#modelList [data-id=\"7\"]') !== null"), { what: 'model 7 in the list' });
    await click(driver, '#modelList [data-id="7"]');
    await waitFor(async () => (await textOf(driver, 'modelCounts')) === '7 v · 6 t', { what: 'the decoded model' });
    const trailer = await driver.executeScript("return [...document.querySelectorAll('#modelTrailer > div')].map((row) => row.textContent)");
    assert.deepEqual(trailer.slice(0, 4), ['Formattype3', `Size${trailer[1].slice(4)}`, 'Vertices7', 'Triangles6']);
    assert.equal(await textOf(driver, 'modelPaletteCount'), '(5 distinct)');
    await waitFor(async () => (await drawnPixels(driver, 'modelPreviewHost')) > 100, { what: 'the solid mesh to be drawn' });
    await click(driver, '#modelPreviewHost [data-toggle="wire"]');
    await click(driver, '#modelPreviewHost [data-toggle="points"]');
    assert.deepEqual(await driver.executeScript("return ['solid', 'wire', 'points'].map((name) => document.querySelector(`#modelPreviewHost [data-toggle=\"${name}\"]`).getAttribute('aria-pressed'))"),
      ['true', 'true', 'true']);
    await driver.executeScript("document.querySelector('#modelPreviewHost canvas').scrollIntoView({ block: 'center', behavior: 'instant' })");
    await waitFor(() => driver.executeScript("const box = document.querySelector('#modelPreviewHost canvas').getBoundingClientRect(); return box.top >= 0 && box.bottom <= window.innerHeight"),
      { what: 'the 3D view to be in sight' });
    await shot('window-model-3d');

    await click(driver, '#modelExportObj');
    await waitFor(async () => (await textOf(driver, 'modelExportStatus')) === 'Exported model-7.obj and model-7.mtl.', { what: 'the OBJ export' });
    await click(driver, '#modelExportPng');
    await waitFor(async () => /^Export (saved: |failed: |canceled\.)/.test(await textOf(driver, 'modelExportStatus')), { what: 'the PNG export to settle' });
    assert.equal(await textOf(driver, 'modelExportStatus'), `Export saved: ${picture}`);
    const png = await readFile(picture);
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG file');

    // The sequence editor: "Walk" on the cow, whose model 7 has the skins archive 7 moves.
    await click(driver, '.sidebar [data-view="anim"]');
    await waitFor(() => driver.executeScript("return document.querySelector('#seqList [data-id=\"819\"]') !== null"), { what: 'the sequence list' });
    await click(driver, '#seqList [data-id="819"]');
    await waitFor(async () => (await driver.executeScript("return document.querySelectorAll('#seqTimeline .seq-cell').length")) === 3,
      { what: 'the timeline' });
    assert.equal(await textOf(driver, 'seqHeader'), '3 frames · archive 7 · skeleton 40 (2 joints) · loop -1');
    // The cow uses "Walk": the sequence plays on the cow's own models.
    await waitFor(() => driver.executeScript("return [...document.getElementById('seqNpc').options].some((o) => o.value === '2')"),
      { what: 'the NPCs that use the sequence' });
    await driver.executeScript("const npc = document.getElementById('seqNpc'); npc.value = '2'; npc.dispatchEvent(new Event('change'))");
    await waitFor(async () => /1 part/.test(await driver.executeScript("return document.querySelector('#seqPreviewHost .model-preview-counts').textContent")),
      { what: 'the model under the sequence' });
    for (const frame of ['1', '2', '0']) {
      await waitFor(async () => (await driver.executeScript("return document.getElementById('seqTimeline').dataset.playingFrame")) === frame,
        { what: `playback to reach frame ${frame}` });
    }
    await waitFor(async () => (await drawnPixels(driver, 'seqPreviewHost')) > 100, { what: 'the animated model to be drawn' });
    await driver.executeScript("document.getElementById('seqTimeline').scrollIntoView({ block: 'end', behavior: 'instant' })");
    await shot('window-sequence-editor');

    await click(driver, '#seqTimeline .seq-cell');
    await driver.executeScript("const input = document.getElementById('seqDelay'); input.value = '8'; input.dispatchEvent(new Event('change'))");
    await click(driver, '#seqSave');
    await waitFor(async () => /^Saved/.test(await textOf(driver, 'seqSaveStatus')), { what: 'the save' });
    await click(driver, '#seqList [data-id="819"]');
    await waitFor(async () => (await driver.executeScript("return document.querySelector('#seqTimeline .seq-cell').style.width")) === '42px',
      { what: 'the saved delay read back' });
  });
});
