// The texture editor in the real launcher window as the demo staff account,
// against the services emulator: slot 197 opens first; paint, fill and undo;
// a PNG with half-transparent pixels imported; the draft saved with its image,
// reviewed and published (the emulator's live image is then exactly the
// edited pixels); every look at the pixels is an export through the save
// dialog to a file, read back. A screenshot of the editor goes to the artefacts.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { PNG } from 'pngjs';

import { encodeRgbaPng } from '../../tools/emulator/lib/texture-png.mjs';
import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };
const SIZE = 64;
const HALF = [200, 100, 50, 3];

function textOf(driver, id) {
  return driver.executeScript('const node = document.getElementById(arguments[0]); return node ? node.textContent : null', id);
}

// The pixels of a PNG file's bytes as a function of (x, y).
function pixelsOf(bytes) {
  const png = PNG.sync.read(bytes);
  return { size: [png.width, png.height], at: (x, y) => [...png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 4)] };
}

// Clicks a button of the view, scrolled into sight first.
async function press(driver, id) {
  const button = await driver.findElement({ id });
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center", behavior: "instant" })', button);
  await button.click();
}

// Clicks texture pixel (x, y) through a real pointer.
async function clickPixel(driver, x, y) {
  const canvas = await driver.findElement({ id: 'textureCanvas' });
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center", behavior: "instant" })', canvas);
  const rect = await canvas.getRect();
  const offset = (v, extent) => Math.round(((v + 0.5) * extent) / SIZE - extent / 2);
  await driver.actions({ async: true }).move({ origin: canvas, x: offset(x, rect.width), y: offset(y, rect.height) })
    .press().release().perform();
}

async function setTool(driver, tool, colour, alpha) {
  await driver.executeScript(`document.querySelector('input[name="textureTool"][value="${tool}"]').click();
    document.getElementById('textureColour').value = arguments[0]; document.getElementById('textureAlpha').value = arguments[1];`,
  colour, String(alpha));
}

// Exports the texture through the page and the save dialog (each export
// takes the next queued path) and reads the file back.
let exports = 0;
async function exportedPixels(driver, home) {
  exports += 1;
  const file = path.join(home, `export-${exports}.png`);
  await press(driver, 'textureExportPng');
  await waitFor(async () => (await textOf(driver, 'textureMessage')) === `Exported to ${file}`, { what: `export ${exports}` });
  return pixelsOf(await readFile(file));
}

describe('the texture editor in the launcher window', () => {
  it('paints, fills, undoes, imports, saves, previews, publishes and exports a texture', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    const saves = Array.from({ length: 6 }, (_, i) => ({ dialog: 'save', path: path.join(home, `export-${i + 1}.png`) }));
    await writeFile(path.join(home, 'dialog-answers'), [{ dialog: 'message', button: 'Got it' }, ...saves].map((line) => `${JSON.stringify(line)}\n`).join(''));
    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver, STAFF);

    await driver.findElement({ css: '.sidebar [data-view="texture"]' }).click();
    await waitFor(async () => (await textOf(driver, 'textureTitle')) === 'Texture #197', { timeoutMs: 30000, what: 'slot 197 to open' });
    const original = await exportedPixels(driver, home);

    await setTool(driver, 'paint', '#ff0000', 255);
    await clickPixel(driver, 10, 20);
    let now = await exportedPixels(driver, home);
    assert.deepEqual(now.at(10, 20), [255, 0, 0, 255]);
    await setTool(driver, 'fill', '#00ff00', 255);
    await clickPixel(driver, 10, 20);
    assert.deepEqual((await exportedPixels(driver, home)).at(10, 20), [0, 255, 0, 255]);
    await press(driver, 'textureUndo');
    now = await exportedPixels(driver, home);
    assert.deepEqual(now.at(10, 20), [255, 0, 0, 255]);
    assert.deepEqual(now.at(11, 20), original.at(11, 20));

    // Import: half-transparent pixels must come through untouched.
    const imported = new Uint8Array(SIZE * SIZE * 4);
    for (let i = 0; i < imported.length; i += 4) imported.set(i < SIZE * 4 ? [16, 32, 48, 7] : HALF, i);
    await driver.executeScript(`const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
      const input = document.getElementById('textureImport'); const files = new DataTransfer();
      files.items.add(new File([bytes], 'glass.png', { type: 'image/png' })); input.files = files.files;
      input.dispatchEvent(new Event('change'));`, Buffer.from(encodeRgbaPng(SIZE, SIZE, imported)).toString('base64'));
    await waitFor(async () => (await textOf(driver, 'textureMessage')) === 'Imported glass.png.', { what: 'the import' });
    await setTool(driver, 'paint', '#0a0b0c', 9);
    await clickPixel(driver, 30, 30);
    now = await exportedPixels(driver, home);
    assert.deepEqual([now.at(0, 0), now.at(5, 40), now.at(30, 30)], [[16, 32, 48, 7], HALF, [10, 11, 12, 9]]);

    await press(driver, 'textureSave');
    await waitFor(async () => (await textOf(driver, 'textureMessage')) === 'Draft for texture #197 saved. Review it when ready to publish.',
      { what: 'the saved draft' });
    await press(driver, 'textureReview');
    await waitFor(async () => (await textOf(driver, 'texturePublish')) === 'Publish texture #197', { what: 'the plan' });
    assert.equal(await textOf(driver, 'texturePlanLines').then((text) => text.startsWith('The image is replaced.')), true);
    await screenshotDisplay('window-texture-editor');
    await press(driver, 'texturePublish');
    await waitFor(async () => (await textOf(driver, 'textureMessage'))?.startsWith('Published. Rollback backup: textures-197-backup-'),
      { what: 'the publication' });

    const puts = (await emulatorControl('GET', 'requests')).filter((r) => r.method === 'PUT' && r.path.endsWith('/textures/197'));
    assert.equal(puts.length, 1);
    const live = pixelsOf(Buffer.from(JSON.parse(puts[0].body).png.slice(22), 'base64'));
    assert.deepEqual([live.at(0, 0), live.at(5, 40), live.at(30, 30)], [[16, 32, 48, 7], HALF, [10, 11, 12, 9]]);

    const file = await exportedPixels(driver, home);
    assert.deepEqual([file.size, file.at(0, 0), file.at(5, 40), file.at(30, 30)], [[64, 64], [16, 32, 48, 7], HALF, [10, 11, 12, 9]]);
    const picture = await screenshotDisplay('window-texture-published');
    assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
  });
});
