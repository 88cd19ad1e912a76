// The texture editor against the fake backend: the first slot it opens, paint,
// fill and undo seen in the exported pixels, a PNG import whose half-transparent
// pixels reach the export unchanged, the import refusals, save -> review ->
// publish with the texts the editor shows, and the audit (axe, contrast) in
// both schemes at the three window sizes, with screenshots.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { PNG } from 'pngjs';

import { encodeRgbaPng } from '../../../tools/emulator/lib/texture-png.mjs';
import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const DEPLOYER = { ...STAFF, permissions: [...STAFF.permissions, 'game.cache-deploy'] };
const SIZE = 8;
const GREY = [100, 100, 100, 255];
const HALF = [200, 100, 50, 3];

function rgba(pixel, size = SIZE) {
  const data = new Uint8Array(size * size * 4);
  for (let i = 0; i < data.length; i += 4) data.set(pixel, i);
  return data;
}
const dataUrl = (bytes) => `data:image/png;base64,${Buffer.from(bytes).toString('base64')}`;
const pixelsOf = (url) => {
  const png = PNG.sync.read(Buffer.from(url.slice('data:image/png;base64,'.length), 'base64'));
  return { width: png.width, height: png.height, at: (x, y) => [...png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 4)] };
};

// Slots 3 (no image) and 197 (an 8 x 8 grey image); 197 opens first.
function fakeTextures({ image, hostile }) {
  const schema = [
    { key: 'transparentTexture', label: 'Transparent', kind: 'flag', min: 0, max: 1, help: '' },
    { key: 'aByte1225', label: 'Brightness level', kind: 'byte', min: 0, max: 127, help: '' },
    { key: 'repeatMode', label: hostile, kind: 'byte', min: 0, max: 3, help: '' },
  ];
  let detail = {
    id: 197, fields: { transparentTexture: 1, aByte1225: 4, repeatMode: 0 }, live_fields: { transparentTexture: 1, aByte1225: 4, repeatMode: 0 },
    schema, image: { width: 8, height: 8, source_type: 1, format: 'png', bytes: 90, sha256: 'ab', has_alpha: false },
    revision: 'rev1', live_revision: 'rev1', draft_status: 'live', image_changed: false, cache_path: 'textures/197.png', has_definition: true,
  };
  window.talvoFake.answer('CacheBrowseTextures', () => ({ total: 2, page: 1, per: 60, items: [
    { id: 3, name: hostile, has_image: false, has_definition: true, draft_status: 'live' },
    { id: 197, name: 'marble', has_image: true, has_definition: true, draft_status: 'live' }] }));
  window.talvoFake.answer('CacheGetTexture', () => detail);
  window.talvoFake.answer('CacheFetchTexturePng', () => image);
  window.talvoFake.answer('CacheSaveTexture', (slot, revision, fields) => {
    detail = { ...detail, fields, revision: 'rev2', draft_status: 'draft', image_changed: true };
    return detail;
  });
  window.talvoFake.answer('CachePreviewTexture', () => ({ id: 197, revision: 'rev2', plan_token: 'plan_1', plan_sha256: 'cd',
    operations: [{ path: 'textures/197.png', before: 'a', after: 'b', bytes: 90 }],
    field_changes: [{ field: 'aByte1225', before: 4, after: 9 }], image_changed: true }));
  window.talvoFake.answer('CachePublishTexture', () => ({ published: true, backup: 'textures-197-backup-1', plan_sha256: 'cd',
    files: [], detail: { ...detail, draft_status: 'live', image_changed: false, revision: 'rev3' } }));
  window.talvoFake.answer('CacheExportTexture', (slot, kind) => `/home/staff/texture-${slot}.${kind}`);
}

const HOSTILE = '<img src=x data-evil="1">';

async function openTextures(t, user = DEPLOYER) {
  const opened = await openDashboard(t, user, { setup: fakeTextures, arg: { image: dataUrl(encodeRgbaPng(SIZE, SIZE, rgba(GREY))), hostile: HOSTILE } });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => { opened.prompts.push(dialog.message()); return dialog.accept(); });
  await page.click('.sidebar [data-view="texture"]');
  await page.waitForFunction(() => document.getElementById('textureTitle')?.textContent === 'Texture #197');
  return opened;
}

// Clicks pixel (x, y) of the texture on the canvas.
async function clickPixel(page, x, y) {
  await page.locator('#textureCanvas').scrollIntoViewIfNeeded();
  const box = await page.locator('#textureCanvas').boundingBox();
  await page.mouse.click(box.x + ((x + 0.5) * box.width) / SIZE, box.y + ((y + 0.5) * box.height) / SIZE);
}

async function exportedPixels(page, callsTo) {
  const before = (await callsTo('CacheExportTexture')).length;
  await page.click('#textureExportPng');
  await page.waitForFunction((n) => window.talvoFake.callsTo('CacheExportTexture').length > n, before);
  const [slot, kind, data] = (await callsTo('CacheExportTexture')).at(-1);
  assert.deepEqual([slot, kind], [197, 'png']);
  return pixelsOf(data);
}

describe('texture editor', () => {
  it('opens slot 197, paints, fills and undoes, and exports exactly those pixels', async (t) => {
    const { page, callsTo, errors } = await openTextures(t);
    assert.equal(await page.locator('#textureList img[src="x"]').count(), 0, 'outside text stays text');
    assert.equal(await page.textContent('#textureList .texture-slot[data-slot="3"] span'), `#3 ${HOSTILE}`);
    await page.fill('#textureAlpha', '255');
    await page.locator('#textureColour').evaluate((input) => { input.value = '#ff0000'; });
    await clickPixel(page, 2, 3);
    let pixels = await exportedPixels(page, callsTo);
    assert.deepEqual([pixels.at(2, 3), pixels.at(2, 2)], [[255, 0, 0, 255], GREY]);

    await page.check('input[name="textureTool"][value="fill"]');
    await page.locator('#textureColour').evaluate((input) => { input.value = '#0000ff'; });
    await clickPixel(page, 0, 0);
    pixels = await exportedPixels(page, callsTo);
    assert.deepEqual([pixels.at(2, 3), pixels.at(7, 7)], [[255, 0, 0, 255], [0, 0, 255, 255]]);

    await page.click('#textureUndo');
    pixels = await exportedPixels(page, callsTo);
    assert.deepEqual([pixels.at(2, 3), pixels.at(7, 7)], [[255, 0, 0, 255], GREY]);
    await page.click('#textureUndo');
    pixels = await exportedPixels(page, callsTo);
    assert.deepEqual(pixels.at(2, 3), GREY);
    assert.equal(await page.locator('#textureUndo').isDisabled(), true);
    assert.deepEqual(errors, []);
  });

  it('imports a PNG whose half-transparent pixels reach the export unchanged, and refuses bad files', async (t) => {
    const { page, callsTo } = await openTextures(t);
    const imported = rgba(HALF);
    imported.set([1, 2, 3, 4], 4);
    await page.setInputFiles('#textureImport', { name: 'glass.png', mimeType: 'image/png', buffer: encodeRgbaPng(SIZE, SIZE, imported) });
    await page.waitForFunction(() => document.getElementById('textureMessage').textContent === 'Imported glass.png.');
    await page.fill('#textureAlpha', '7');
    await page.locator('#textureColour').evaluate((input) => { input.value = '#102030'; });
    await clickPixel(page, 5, 5);
    const pixels = await exportedPixels(page, callsTo);
    assert.deepEqual([pixels.at(0, 0), pixels.at(1, 0), pixels.at(5, 5), pixels.at(7, 7)], [HALF, [1, 2, 3, 4], [16, 32, 48, 7], HALF]);

    const refusals = [
      [{ name: 'big.png', buffer: Buffer.alloc(262145) }, 'PNG must be at most 256 KB.'],
      [{ name: 'fake.png', buffer: Buffer.from('GIF89a not a png at all') }, 'Choose a valid PNG image.'],
      [{ name: 'small.png', buffer: encodeRgbaPng(4, 4, rgba(GREY, 4)) }, 'The PNG is 4 × 4; this texture is 8 × 8. Enable resizing to import it.'],
    ];
    for (const [file, message] of refusals) {
      await page.setInputFiles('#textureImport', { mimeType: 'image/png', ...file });
      await page.waitForFunction((text) => document.getElementById('textureMessage').textContent === text, message);
    }
    await page.check('#textureResize');
    await page.setInputFiles('#textureImport', { name: 'small.png', mimeType: 'image/png', buffer: encodeRgbaPng(4, 4, rgba([9, 9, 9, 9], 4)) });
    await page.waitForFunction(() => document.getElementById('textureMessage').textContent === 'Imported small.png.');
    assert.deepEqual((await exportedPixels(page, callsTo)).at(7, 7), [9, 9, 9, 9]);
  });

  it('saves the draft with the changed pixels and settings, reviews the plan and publishes it', async (t) => {
    const { page, callsTo } = await openTextures(t);
    assert.equal(await page.locator('#textureSave').isDisabled(), true, 'nothing to save yet');
    await page.fill('#textureOtherFields input, #textureNativeFields input[data-field="aByte1225"]', '9');
    await page.locator('#textureNativeFields input[data-field="aByte1225"]').dispatchEvent('change');
    await page.click('#textureSave');
    await page.waitForFunction(() => document.getElementById('textureMessage').textContent.startsWith('Draft for'));
    assert.equal(await page.textContent('#textureMessage'), 'Draft for texture #197 saved. Review it when ready to publish.');
    const [[slot, revision, fields, png]] = await callsTo('CacheSaveTexture');
    assert.deepEqual([slot, revision, fields, png], [197, 'rev1', { transparentTexture: 1, aByte1225: 9, repeatMode: 0 }, ''],
      'no pixels changed, so no image travels');

    await page.click('#textureReview');
    await page.waitForSelector('#texturePlan:not(.hide)');
    const lines = await page.$$eval('#texturePlanLines li', (items) => items.map((item) => item.textContent));
    assert.deepEqual(lines.slice(0, 3), ['The image is replaced.', '1 setting(s) change.', 'Brightness level: 4 (live) → 9 (draft)']);
    assert.equal(await page.textContent('#texturePublish'), 'Publish texture #197');
    await page.click('#texturePublish');
    await page.waitForFunction(() => document.getElementById('textureMessage').textContent.startsWith('Published'));
    assert.equal(await page.textContent('#textureMessage'), 'Published. Rollback backup: textures-197-backup-1.');
    assert.deepEqual(await callsTo('CachePublishTexture'), [[197, 'plan_1']]);
  });

  it('offers review only with the deploy permission', async (t) => {
    const { page } = await openTextures(t, STAFF);
    assert.equal(await page.locator('#textureReview').isVisible(), false);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openTextures(t);
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, { view: 'texture', boxes: '.card, .texture-slot, .texture-actions' });
    assert.deepEqual(findings, []);
  });
});
