// The sprite group view against the fake backend: the browser lists groups with
// their thumbnails (outside text stays text), an opened group is drawn on and
// saved against its revision, a new group is checked first, a PNG import shows the
// quantised note and is refused when the project changed meanwhile, an export is
// saved, and publication needs a saved project and a reviewed plan. Then the
// audit (axe, overflow) in both schemes at the three window sizes, with screenshots.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const HOSTILE = '<img src=x data-evil="1">';
// A 1 x 1 PNG, only carried as bytes: the fake never decodes it.
const PNG_BYTES = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');

// The fake services: two groups (one named with markup), a 2 x 2 document, and
// action answers by operation; an import waits for window.releaseImport when
// window.holdImport is set.
function fakeSprites({ hostile }) {
  const doc = (key) => ({
    schema: 'talvo.sprite-group.v1', key, maxWidth: 2, maxHeight: 2, palette: ['#FF0000', '#00FF00'],
    frames: [{ xOffset: 0, yOffset: 0, width: 2, height: 2, flags: 0, indices: 'AQIBAg==', alpha: null }],
  });
  window.talvoFake.answer('CacheListSpriteGroups', () => ({ total: 2, page: 1, per: 50, items: [
    { key: '4_0_0', idx: 4, archive: 0, file: 0, frames: 1, maxWidth: 2, maxHeight: 2 },
    { status: 'draft', key: hostile, idx: 5, archive: 1, file: 2, frames: 3, maxWidth: 32, maxHeight: 32 },
  ] }));
  window.talvoFake.answer('CacheFetchSpriteGroupFramePng', () => 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==');
  window.talvoFake.answer('CacheGetSpriteGroup', (key) => (key === '4_0_0'
    ? { document: doc(key), revision: 'r1', status: 'source', key, toml: '', frames: [0] }
    : Promise.reject(new Error(`sprite group ${key} not found`))));
  window.talvoFake.answer('CacheSpriteLiveTargets', () => ({ textures: [{ id: 12, name: 'Rock wall' }], named: [] }));
  window.talvoFake.answer('CacheSaveSpriteExport', (name) => `/home/staff/${name}`);
  let saves = 1;
  window.talvoFake.answer('CacheSpriteEditorAction', async (key, operation, text) => {
    const body = JSON.parse(text);
    if (operation === 'save') return { revision: `r${(saves += 1)}` };
    if (operation === 'import') {
      if (window.holdImport) await new Promise((resolve) => { window.releaseImport = resolve; });
      const next = { ...body.document, palette: [...body.document.palette, '#0000FF'] };
      return { document: next, quantized: true };
    }
    if (operation === 'export') return { name: `${key}_frame${body.frame}.png`, data: 'iVBORw0KGgo=' };
    if (operation === 'preview') return { before: 'aa', path: 'textures/12.png', bytes: 77, after: 'bb', reload: 'Reload the client.', plan_token: 'plan_1' };
    if (operation === 'discard') return { document: doc(key), revision: 'r9' };
    if (operation === 'publish') return { path: 'textures/12.png', backup: 'backups/textures/12.png.1', reload: 'Reload the client.' };
    throw new Error('unsupported sprite operation');
  });
}

async function openSprites(t) {
  const opened = await openDashboard(t, STAFF, { setup: fakeSprites, arg: { hostile: HOSTILE } });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return dialog.accept();
  });
  await page.click('.sidebar [data-view="sprite-group"]');
  await page.waitForSelector('#spriteList > li');
  return opened;
}

const statusIs = (page, text) => page.waitForFunction((wanted) => document.getElementById('spriteStatus').textContent === wanted, text);
const actions = async (callsTo, operation) => (await callsTo('CacheSpriteEditorAction'))
  .filter(([, op]) => op === operation).map(([key, , text]) => [key, JSON.parse(text)]);

async function openFirst(page) {
  await page.click('#spriteList .sprite-open >> nth=0');
  await page.waitForSelector('#spriteWork:not(.hide)');
  await statusIs(page, '');
}

describe('sprite group view', () => {
  it('lists groups as text, opens one, draws, undoes and saves against its revision', async (t) => {
    const { page, callsTo, errors } = await openSprites(t);
    const keys = await page.$$eval('.sprite-item-key', (nodes) => nodes.map((n) => n.textContent));
    assert.deepEqual(keys, ['4_0_0', HOSTILE]);
    assert.equal(await page.locator('#spriteList img[data-evil]').count(), 0, 'outside text stays text');
    assert.deepEqual((await callsTo('CacheListSpriteGroups'))[0], ['', 1, 50]);
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheFetchSpriteGroupFramePng').length === 2);

    await openFirst(page);
    assert.equal(await page.textContent('#spriteEditorTitle'), 'Group 4_0_0');
    assert.deepEqual([await page.inputValue('#spriteTargetKind'), await page.inputValue('#spriteTargetName')], ['texture', '12']);
    // Index 1 is selected; paint the top-right pixel (index 2) with it.
    const box = await page.locator('#spriteCanvas').boundingBox();
    await page.mouse.click(box.x + box.width * 0.75, box.y + box.height * 0.25);
    assert.equal(await page.textContent('#spriteDirty'), 'Unsaved changes');
    await page.click('#spriteUndo');
    await page.click('#spriteRedo');
    await page.keyboard.press('Control+s');
    await statusIs(page, 'Saved.');
    const [[key, saved]] = await actions(callsTo, 'save');
    assert.deepEqual([key, saved.revision, saved.document.frames[0].indices], ['4_0_0', 'r1', 'AQEBAg==']);
    assert.equal(await page.textContent('#spriteDirty'), '');
    assert.deepEqual(errors, []);
  });

  it('checks a new group before making it, and saves it as new', async (t) => {
    const { page, callsTo } = await openSprites(t);
    await page.fill('#spriteNewKey', '4_01_2');
    await page.click('#spriteCreate');
    await statusIs(page, 'Enter a valid key and canvas size.');
    await page.fill('#spriteNewKey', '4_0_0');
    await page.click('#spriteCreate');
    await statusIs(page, 'This group already exists. Choose a new key.');
    await page.fill('#spriteNewKey', '5_9_1');
    await page.fill('#spriteNewWidth', '16');
    await page.fill('#spriteNewHeight', '8');
    await page.click('#spriteCreate');
    await statusIs(page, 'New group 5_9_1. Save it to keep it.');
    await page.click('#spriteSave');
    await statusIs(page, 'Saved.');
    const [[key, saved]] = await actions(callsTo, 'save');
    assert.deepEqual([key, saved.revision, saved.document.palette, saved.document.maxWidth, saved.document.frames[0].height],
      ['5_9_1', 'new', ['#FFFFFF'], 16, 8]);
  });

  it('imports a PNG with the quantised note, and refuses a result that arrives after an edit', async (t) => {
    const { page, callsTo } = await openSprites(t);
    await openFirst(page);
    await page.setInputFiles('#spriteImportFile', { name: 'art.png', mimeType: 'image/png', buffer: PNG_BYTES });
    await statusIs(page, 'Imported. Colors were fitted to the 255-color palette. Review the preview before saving.');
    const [[, body]] = await actions(callsTo, 'import');
    assert.deepEqual([body.images, body.mode, body.frame], [[PNG_BYTES.toString('base64')], 'replace', 0]);
    assert.equal(await page.locator('.sprite-swatch').count(), 4, 'transparency and three colours');

    await page.evaluate(() => { window.holdImport = true; });
    await page.setInputFiles('#spriteImportFile', { name: 'art.png', mimeType: 'image/png', buffer: PNG_BYTES });
    await page.waitForFunction(() => typeof window.releaseImport === 'function');
    await page.click('#spriteAddFrame');
    await page.evaluate(() => window.releaseImport());
    await statusIs(page, 'Project changed while the PNG imported. Import again to apply it to your current work.');
    assert.equal(await page.locator('.sprite-swatch').count(), 4);
  });

  it('exports through the save dialog, and publishes only a saved project after review', async (t) => {
    const { page, callsTo, prompts } = await openSprites(t);
    await openFirst(page);
    await page.click('#spriteExport');
    await statusIs(page, 'Export saved: /home/staff/4_0_0_frame0.png');
    assert.deepEqual(await callsTo('CacheSaveSpriteExport'), [['4_0_0_frame0.png', 'iVBORw0KGgo=']]);

    await page.click('#spriteAddColour');
    await page.click('#spritePreview');
    await statusIs(page, 'Save the project before previewing publication.');
    await page.click('#spriteSave');
    await statusIs(page, 'Saved.');
    await page.click('#spritePreview');
    await statusIs(page, 'Review the plan, then publish.');
    assert.match(await page.textContent('#spritePlan'), /Replaces the live artwork.*textures\/12\.png/);
    await page.click('#spritePublish');
    await statusIs(page, 'Published textures/12.png. Backup: backups/textures/12.png.1. Reload the client.');
    assert.deepEqual(prompts, ['Publish the reviewed artwork of 4_0_0?']);
    assert.deepEqual((await actions(callsTo, 'publish')).map(([, body]) => body), [{ confirm: true, plan_token: 'plan_1' }]);
    assert.deepEqual((await actions(callsTo, 'preview')).map(([, body]) => body), [{ target: { kind: 'texture', frame: 0, id: 12 } }]);
  });

  it('flips, turns and moves frames undoably, and a discarded draft reopens the source', async (t) => {
    const { page, callsTo, prompts } = await openSprites(t);
    await openFirst(page);
    // 2 x 2 of indices 1 2 / 1 2: flipped 2 1 / 2 1; its copy turned 2 2 / 1 1 and moved first.
    for (const id of ['#spriteFlipX', '#spriteDuplicateFrame', '#spriteRotate', '#spriteMoveLeft']) await page.click(id);
    await page.click('#spriteSave');
    await statusIs(page, 'Saved.');
    await page.click('#spriteUndo');
    await page.click('#spriteSave');
    await statusIs(page, 'Saved.');
    const saves = (await actions(callsTo, 'save')).map(([, body]) => [body.revision, body.document.frames.map((f) => f.indices)]);
    assert.deepEqual(saves, [['r1', ['AgIBAQ==', 'AgECAQ==']], ['r2', ['AgECAQ==', 'AgIBAQ==']]]);

    await page.fill('#spriteFps', '60');
    await page.click('#spritePlay');
    await page.waitForSelector('.sprite-frame[aria-pressed="true"] >> text="2"');
    await page.waitForSelector('.sprite-frame[aria-pressed="true"] >> text="1"');
    await page.click('.sidebar [data-view="home"]');
    await page.click('.sidebar [data-view="sprite-group"]');
    // Hidden, the next step stops the playback instead of advancing.
    await page.waitForSelector('#spritePlay[aria-pressed="false"]');
    await page.click('.sprite-frame >> text="1"');

    await page.fill('#spriteCanvasW', '4096');
    await page.fill('#spriteCanvasH', '4096');
    await page.fill('#spriteFrameW', '4096');
    await page.fill('#spriteFrameH', '2048');
    await page.click('#spriteApplySize');
    await statusIs(page, 'Group exceeds 8 million pixels.');
    await page.fill('#spriteCanvasW', '1');
    await page.fill('#spriteFrameW', '1');
    await page.fill('#spriteFrameH', '1');
    await page.click('#spriteApplySize');
    await statusIs(page, 'Another frame extends beyond the new canvas.');
    await page.fill('#spriteCanvasW', '3');
    await page.fill('#spriteFrameW', '3');
    await page.fill('#spriteFrameH', '1');
    await page.click('#spriteApplySize');
    await page.waitForFunction(() => document.getElementById('spriteCanvas').width === 3);
    assert.equal(await page.textContent('#spriteStatus'), '');

    await page.click('#spriteDiscard');
    await statusIs(page, 'Draft discarded. The source group is open again.');
    assert.deepEqual(prompts, ['Discard the saved draft of 4_0_0?']);
    assert.deepEqual((await actions(callsTo, 'discard')).map(([, body]) => body), [{ revision: 'r3' }]);
    assert.equal(await page.locator('.sprite-frame').count(), 1);
    await page.click('#spriteFlipY');
    await page.click('#spriteSave');
    await statusIs(page, 'Saved.');
    assert.equal((await actions(callsTo, 'save')).at(-1)[1].revision, 'r9');
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openSprites(t);
    await openFirst(page);
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, { view: 'sprite-group', boxes: '.card, .sprite-row, .sprite-item' });
    assert.deepEqual(findings, []);
  });
});
