// The model browser and the sequence editor against the fake backend: the
// trailer, counts and palette of a decoded model, the three drawing modes,
// the exports (a refused PNG save shows its error), an empty model, one
// WebGL context however many models open; a sequence playing on an NPC's
// model, retimed, extended and saved as TOML; and the audit of both views at
// the three window sizes.
// Functions passed to the page run there.
/* global window, document, HTMLCanvasElement */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { encodeModel, sampleModelDesign } from '../../support/model-encoder.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const base64 = (bytes) => Buffer.from(bytes).toString('base64');
const MODELS = {
  1: base64(encodeModel(sampleModelDesign('type3'))),
  2: base64(encodeModel({ ...sampleModelDesign('old'), priority: 7, priorities: [] })),
  3: base64(new Uint8Array([255, 255])),
};
const HOSTILE = '<img src=x data-evil="1">';
const ARCHIVE = JSON.stringify({
  baseId: 40,
  base: { jointCount: 2, frameMaps: [[0, 1], [2]] },
  frames: {
    3: [{ jointIdx: 0, type: 0, dx: 0, dy: 0, dz: 0 }, { jointIdx: 1, type: 2, dx: 0, dy: 0, dz: 512 }],
    4: [{ jointIdx: 1, type: 1, dx: 0, dy: 30, dz: 0 }],
    9: [],
  },
});
const SEQ_TOML = 'id = 808\nframeBases = [ 7 ]\nprimaryFrameIds = [\n  3,\n  4,\n]\n\n[extra]\nframeDelays = [ 99 ]\n';

// Every answer a studio view needs; `models` maps ids to Base64 model files.
function fakeStudio({ models, hostile, archive, seqToml }) {
  // Counts every WebGL context the page creates.
  const contexts = new Set();
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function counted(kind, ...rest) {
    const context = getContext.call(this, kind, ...rest);
    if (context && /webgl/.test(kind)) contexts.add(context);
    return context;
  };
  window.webglContexts = () => contexts.size;
  const trailer = (id) => ({
    format: id === 2 ? 'old' : 'type3', vertexCount: 7, triangleCount: 6, texturedTriangleCount: 2, useTextures: 1,
    useTrianglePriority: id === 2 ? 7 : 255, useAlpha: 1, useTriangleSkins: 1, useVertexSkins: 0,
    dataLengthX: 3, dataLengthY: 2, dataLengthZ: 3, dataLengthTriangle: 14,
  });
  window.talvoFake.answer('CacheListModels', (search, page) => ({
    total: 250, page, per: 200,
    items: search ? [{ id: 2, name: 'Found' }] : [{ id: 1, name: hostile }, { id: 2, name: '' }, { id: 3, name: 'Empty' }],
  }));
  window.talvoFake.answer('CacheGetModel', (id) => ({ id, size: 120, trailer: trailer(id) }));
  window.talvoFake.answer('CacheFetchModelRawBase64', (id) => models[id] ?? models[1 + (id % 2)]);
  window.talvoFake.fail('CacheSaveSpriteExport', 'not signed in');
  window.talvoFake.answer('CacheListSeqs', () => ({ total: 1, page: 1, per: 200, items: [{ id: 808, name: '' }] }));
  window.talvoFake.answer('CacheGetSeq', (id) => ({
    id, toml: seqToml, fields: { frameBases: [7], primaryFrameIds: [3, 4], frameDelays: [2], loopCount: 2 },
  }));
  window.talvoFake.answer('CacheFetchAnimArchive', () => archive);
  window.talvoFake.answer('CacheSeqUsedBy', () => JSON.stringify({ npcs: [{ id: 5, name: 'Guard' }] }));
  window.talvoFake.answer('CacheGetNpc', (id) => ({ id, toml: '', fields: { modelIds: [1] } }));
  window.talvoFake.answer('CacheSaveSeq', (id, toml) => ({ id, size: toml.length, sha256: 'ab', fields: {} }));
}

async function openView(t, view, ready) {
  const opened = await openDashboard(t, STAFF, {
    setup: fakeStudio, arg: { models: MODELS, hostile: HOSTILE, archive: ARCHIVE, seqToml: SEQ_TOML },
  });
  opened.prompts = [];
  opened.answers = [];
  opened.page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return dialog.accept(opened.answers.shift() ?? '');
  });
  await opened.page.click(`.sidebar [data-view="${view}"]`);
  await opened.page.waitForSelector(ready);
  return opened;
}

const text = (page, selector) => page.textContent(selector);

// Whether the preview canvas shows anything but its background.
const drawn = (page, host) => page.evaluate((id) => {
  const canvas = document.querySelector(`#${id} canvas`);
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let other = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    if (Math.abs(pixels[i] - 0x0a) + Math.abs(pixels[i + 1] - 0x0e) + Math.abs(pixels[i + 2] - 0x12) > 30) other += 1;
  }
  return other;
}, host);

async function selectModel(page, id) {
  await page.click(`#modelList [data-id="${id}"]`);
  await page.waitForFunction((want) => document.getElementById('modelTitle').textContent === `Model ${want}`
    && document.getElementById('modelStatus').textContent !== 'Loading…', id);
}

describe('model browser', () => {
  it('shows the trailer, counts, palette and the three drawing modes', async (t) => {
    const { page, callsTo, errors } = await openView(t, 'model', '#modelList li');
    assert.equal(await page.locator('#modelList img').count(), 0, 'outside text stays text');
    assert.equal(await text(page, '#modelList li:first-child button'), `Model 1 · ${HOSTILE}`);
    assert.equal(await text(page, '#modelPage'), 'Page 1 of 2');
    assert.deepEqual(await callsTo('CacheListModels'), [['', 1, 200]]);

    await selectModel(page, 1);
    await page.waitForFunction(() => !document.getElementById('modelExportObj').disabled);
    const trailer = await page.$$eval('#modelTrailer > div', (rows) => rows.map((row) => [row.children[0].textContent, row.children[1].textContent]));
    assert.deepEqual(trailer.slice(0, 8), [['Format', 'type3'], ['Size', '120 bytes'], ['Vertices', '7'], ['Triangles', '6'],
      ['Textured triangles', '2'], ['Textures', 'yes'], ['Alpha', 'yes'], ['Priority', 'per-triangle']]);
    assert.equal(await text(page, '#modelCounts'), '7 v · 6 t');
    assert.equal(await text(page, '#modelBounds'), '(-3000, -200, 0) – (100, 40, 100)');
    assert.equal(await text(page, '#modelPaletteCount'), '(5 distinct)');
    assert.equal(await text(page, '#modelPalette li:first-child'), '927 ×2');
    assert.equal(await page.locator('#modelPalette li').count(), 5);

    await page.click('#modelPreviewHost [data-toggle="grid"]');
    const solid = await drawn(page, 'modelPreviewHost');
    assert.ok(solid > 100, `the solid mesh is drawn (${solid} pixels)`);
    await page.click('#modelPreviewHost [data-toggle="solid"]');
    const none = await drawn(page, 'modelPreviewHost');
    await page.click('#modelPreviewHost [data-toggle="wire"]');
    const wire = await drawn(page, 'modelPreviewHost');
    await page.click('#modelPreviewHost [data-toggle="wire"]');
    await page.click('#modelPreviewHost [data-toggle="points"]');
    const points = await drawn(page, 'modelPreviewHost');
    assert.equal(none, 0, 'nothing drawn with every mode off');
    assert.ok(wire > 20 && points > 5, `wire ${wire}, points ${points}`);
    assert.equal(await page.getAttribute('#modelPreviewHost [data-toggle="points"]', 'aria-pressed'), 'true');

    await selectModel(page, 2);
    const priority = await page.$$eval('#modelTrailer > div', (rows) => rows[7].children[1].textContent);
    assert.equal(priority, 'global (7)');
    assert.deepEqual(errors, []);
  });

  it('exports the bytes and Wavefront files, and shows a refused PNG save', async (t) => {
    const { page, callsTo } = await openView(t, 'model', '#modelList li');
    await selectModel(page, 1);
    await page.waitForFunction(() => !document.getElementById('modelExportObj').disabled);
    const [dat] = await Promise.all([page.waitForEvent('download'), page.click('#modelExportDat')]);
    assert.equal(dat.suggestedFilename(), 'model-1.dat');
    const saved = await dat.createReadStream();
    const chunks = [];
    for await (const chunk of saved) chunks.push(chunk);
    assert.equal(Buffer.concat(chunks).toString('base64'), MODELS[1]);

    const downloads = [];
    page.on('download', (download) => downloads.push(download.suggestedFilename()));
    await page.click('#modelExportObj');
    await page.waitForFunction(() => /Exported model-1.obj/.test(document.getElementById('modelExportStatus').textContent));
    await page.waitForFunction(() => true);
    await new Promise((resolve) => { page.once('download', resolve); if (downloads.length >= 2) resolve(); });
    assert.deepEqual(downloads.sort(), ['model-1.mtl', 'model-1.obj']);

    await page.selectOption('#modelPreviewHost select[aria-label="Camera view"]', 'front');
    await page.click('#modelExportPng');
    await page.waitForFunction(() => document.getElementById('modelExportStatus').textContent === 'Export failed: not signed in');
    const [[name, data]] = await callsTo('CacheSaveSpriteExport');
    assert.equal(name, 'model-1-front.png');
    assert.equal(Buffer.from(data, 'base64').subarray(1, 4).toString(), 'PNG');
  });

  it('says so for an empty model and keeps one WebGL context over 50 models', async (t) => {
    const { page } = await openView(t, 'model', '#modelList li');
    await selectModel(page, 3);
    assert.equal(await text(page, '#modelStatus'), 'Empty / unparsable mesh (vertex count = 0).');
    assert.equal(await page.isDisabled('#modelExportObj'), true);
    for (let round = 0; round < 50; round += 1) {
      await page.evaluate(() => window.talvoFake.answer('CacheListModels', (search, pageNumber) => ({ total: 1, page: pageNumber, per: 200, items: [] })));
      await selectModel(page, (round % 2) + 1);
    }
    assert.ok(await drawn(page, 'modelPreviewHost') > 100, 'the 50th model is still drawn');
    // Fifty more previews made, shown and closed, as the object and NPC views do.
    const alive = await page.evaluate(async () => {
      const { createModelPreview } = await import('./js/studio/model/model-preview.js');
      const host = document.createElement('div');
      document.body.append(host);
      for (let i = 0; i < 50; i += 1) {
        const preview = createModelPreview(host, { call: (method, ...args) => window.talvo.invoke(method, args) });
        await preview.show({ modelIds: [1 + (i % 2)] });
        preview.dispose();
      }
      host.remove();
      return window.webglContexts();
    });
    assert.equal(alive, 1, 'one WebGL context for every preview');
  });

  it('discards the answer of an older selection', async (t) => {
    const { page } = await openView(t, 'model', '#modelList li');
    await page.evaluate((models) => {
      window.talvoFake.answer('CacheFetchModelRawBase64', (id) => (id === 1
        ? new Promise((resolve) => { window.releaseFirst = () => resolve(models[1]); })
        : models[3]));
    }, MODELS);
    await page.click('#modelList [data-id="1"]');
    await page.waitForFunction(() => typeof window.releaseFirst === 'function');
    await selectModel(page, 3);
    await page.evaluate(() => window.releaseFirst());
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheFetchModelRawBase64').length === 2);
    await page.evaluate(() => new Promise((resolve) => { setTimeout(resolve, 0); }));
    assert.equal(await text(page, '#modelTitle'), 'Model 3');
    assert.equal(await text(page, '#modelStatus'), 'Empty / unparsable mesh (vertex count = 0).');
    assert.equal(await text(page, '#modelCounts'), '—');
  });

  it('says so in the list when its script fails to load', async (t) => {
    const opened = await openDashboard(t, STAFF, {
      setup: fakeStudio, arg: { models: MODELS, hostile: HOSTILE, archive: ARCHIVE, seqToml: SEQ_TOML },
      beforeLoad: (page) => page.route('**/js/studio/model/model-view.js', (route) => route.abort()),
    });
    await opened.page.click('.sidebar [data-view="model"]');
    await opened.page.waitForSelector('#modelList li');
    assert.match(await text(opened.page, '#modelList li'), /^Failed to load model editor: /);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openView(t, 'model', '#modelList li');
    await selectModel(page, 1);
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, { view: 'model', boxes: '.card, .model-preview, .studio-list-item' });
    assert.deepEqual(findings, []);
  });
});

async function openSequence(page) {
  await page.click('#seqList [data-id="808"]');
  await page.waitForFunction(() => document.querySelectorAll('#seqTimeline .seq-cell').length > 0);
  await page.waitForFunction(() => /1 part/.test(document.querySelector('#seqPreviewHost .model-preview-counts').textContent));
}

const cells = (page) => page.$$eval('#seqTimeline .seq-cell', (list) => list.map((cell) => [cell.textContent, cell.style.width]));

describe('sequence editor', () => {
  it('plays a sequence on the NPC that uses it and shows each frame', async (t) => {
    const { page, callsTo, errors } = await openView(t, 'anim', '#seqList li');
    await openSequence(page);
    assert.equal(await text(page, '#seqHeader'), '2 frames · archive 7 · skeleton 40 (2 joints) · loop 2');
    assert.deepEqual(await cells(page), [['3', '18px'], ['4', '18px']]);
    assert.deepEqual(await callsTo('CacheGetNpc'), [[5]]);
    assert.deepEqual(await callsTo('CacheFetchAnimArchive'), [[7]]);
    assert.equal(await text(page, '#seqNpc option'), 'Guard (5)');
    assert.ok(await drawn(page, 'seqPreviewHost') > 100, 'the model is drawn');

    await page.click('#seqTimeline .seq-cell >> nth=0');
    const rows = await page.$$eval('#seqTransforms tr', (list) => list.map((row) => [...row.children].map((cell) => cell.textContent)));
    assert.deepEqual(rows, [['0', 'pivot', '0', '0', '0', '0, 1'], ['1', 'rotate', '0', '0', '512', '2']]);
    assert.equal(await page.getAttribute('#seqPlay', 'aria-pressed'), 'false');

    await page.fill('#seqModelId', 'abc');
    await page.click('#seqModelLoad');
    assert.equal(await text(page, '#seqStatus'), 'bad model id');
    await page.fill('#seqModelId', '2');
    await page.click('#seqModelLoad');
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheFetchModelRawBase64').some(([id]) => id === 2));
    assert.deepEqual(errors, []);
  });

  it('retimes, appends only frames the archive has, and saves the TOML', async (t) => {
    const { page, callsTo, prompts, answers } = await openView(t, 'anim', '#seqList li');
    await openSequence(page);
    await page.click('#seqTimeline .seq-cell >> nth=1');
    await page.fill('#seqDelay', '6');
    await page.dispatchEvent('#seqDelay', 'change');
    assert.deepEqual(await cells(page), [['3', '18px'], ['4', '34px']]);
    assert.equal(await page.isVisible('#seqSave'), true);

    answers.push('12', '9');
    await page.click('#seqAddFrame');
    assert.equal(await text(page, '#seqSaveStatus'), 'Archive 7 has no frame 12.');
    await page.click('#seqAddFrame');
    assert.deepEqual(prompts, ['Frame id of archive 7', 'Frame id of archive 7']);
    assert.deepEqual((await cells(page)).map(([label]) => label), ['3', '4', '9']);
    await page.click('#seqEarlier');
    assert.deepEqual((await cells(page)).map(([label]) => label), ['3', '9', '4']);

    await page.click('#seqSave');
    await page.waitForFunction(() => /^Saved/.test(document.getElementById('seqSaveStatus').textContent));
    assert.deepEqual(await callsTo('CacheSaveSeq'), [[808,
      'id = 808\nframeBases = [ 7, 7, 7 ]\nprimaryFrameIds = [ 3, 9, 4 ]\n\nframeDelays = [ 2, 6, 6 ]\n[extra]\nframeDelays = [ 99 ]\n']]);
  });

  it('never removes the last frame', async (t) => {
    const { page } = await openView(t, 'anim', '#seqList li');
    await openSequence(page);
    await page.click('#seqRemove');
    assert.deepEqual((await cells(page)).map(([label]) => label), ['4']);
    assert.equal(await page.isDisabled('#seqRemove'), true);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openView(t, 'anim', '#seqList li');
    await openSequence(page);
    await page.click('#seqTimeline .seq-cell >> nth=0');
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, { view: 'anim', boxes: '.card, .model-preview, .seq-timing' });
    assert.deepEqual(findings, []);
  });
});
