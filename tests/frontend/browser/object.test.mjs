// The object view against the fake backend: both sources listed 200 a page and
// searched after typing stops, an object's name, fields, model slot and TOML,
// the TOML saved, the loc deploy stopped by a failed gate or published after
// confirmation, the reference cache refreshed, the model import previewed and
// published once; and the audit (axe, contrast) in both schemes at the three
// window sizes, with screenshots.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { encodeModel, sampleModelDesign } from '../../support/model-encoder.mjs';
import { STAFF, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const HOSTILE = '<img src=x data-evil="1">';

const base64 = (bytes) => Buffer.from(bytes).toString('base64');
// The staged door's two model files.
const MODELS = { 13: base64(encodeModel(sampleModelDesign('type3'))), 14: base64(encodeModel(sampleModelDesign('old'))) };

function fakeObjects({ hostile, models }) {
  const locs = [
    { id: 1, name: 'Crate' }, { id: 3, name: hostile }, { id: 9, name: '' },
  ];
  const details = {
    1: { id: 1, toml: 'id = 1\nname = "Crate"\n', fields: { id: 1, name: 'Crate', modelIds: [12], recolorOriginal: [],
      recolorTarget: [] } },
    3: { id: 3, toml: 'id = 3\n', fields: { id: 3, name: hostile, modelIds: [13, 14], recolorOriginal: [4],
      recolorTarget: [8], blank: '' } },
    9: { id: 9, toml: 'id = 9\n', fields: { id: 9, name: '' } },
  };
  const reference = [{ id: 100, name: 'Old chest' }, { id: 101, name: 'Old door' }];
  const gates = (ok) => ({ rebuild_faithful: true, archive_decodes: ok, semantic_ok: true, manifest_matches_live: true });
  window.talvoFake.answer('CacheListLocs', (search) => ({
    total: 3, page: 1, per: 200, items: locs.filter((l) => !search || l.name.toLowerCase().includes(search.toLowerCase())),
  }));
  window.talvoFake.answer('CacheGetLoc', (id) => details[id]);
  window.talvoFake.answer('CacheSaveLoc', (id, toml) => ({ id, size: toml.length, sha256: 'abcdef0123456789', fields: {} }));
  window.talvoFake.answer('CacheDeployPreview', (type, ids) => ({
    safe_to_publish: ids[0] !== 9, gates: gates(ids[0] !== 9), pending_edits: 1, plan_token: 'p1', changed_ids: ids,
  }));
  window.talvoFake.answer('CacheDeployPublish', () => ({ published: true, refused: false, elapsed_ms: 42 }));
  window.talvoFake.answer('CacheListReferenceObjects', () => ({
    total: 2, page: 1, per: 200, items: reference, fetched_at: window.fetchedAt ?? '2026-01-01T00:00:00Z', config_sha256: 'c',
  }));
  window.talvoFake.answer('CacheGetReferenceObject', (id) => ({
    id, toml: `id = ${id}\n`, fields: { id, name: 'Old door', modelIds: id === 101 ? [502, 503] : [] },
  }));
  window.talvoFake.answer('CacheRefreshReferenceObjects', () => { window.fetchedAt = '2026-02-02T00:00:00Z'; return {}; });
  // A decoded triangle, as the services send a reference model.
  window.talvoFake.answer('CacheGetReferenceModel', (id) => ({
    id, vertexCount: 3, triangleCount: 1, positions: [0, 0, 0, 64, 0, 0, 0, 64, 0], triangleIndices: [0, 1, 2],
    faceColorsHsl: [6000], vertexSkin: [], triangleSkin: [], trianglePriority: [], bounds: [0, 0, 0, 64, 64, 0], textureIds: [],
  }));
  window.talvoFake.answer('CacheFetchModelRawBase64', (id) => models[id] ?? Promise.reject(new Error(`model ${id} not found`)));
  window.talvoFake.answer('CachePreviewModelImport', (objectId, modelId, mode, target) => ({
    safe_to_publish: true, plan_token: 'plan_1', target_model_id: mode === 'new' ? 15 : target, identical: false,
    mesh: { id: 15, vertexCount: 3, triangleCount: 1 },
    existing_mesh: mode === 'replace' ? { id: target, vertexCount: 6, triangleCount: 2 } : null,
  }));
  window.talvoFake.answer('CachePublishModelImport', () => Promise.reject(new Error('unknown plan token')));
}

async function openObjects(t, { confirm = true } = {}) {
  const opened = await openDashboard(t, STAFF, { setup: fakeObjects, arg: { hostile: HOSTILE, models: MODELS } });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return confirm ? dialog.accept() : dialog.dismiss();
  });
  await page.click('.sidebar [data-view="object"]');
  await page.waitForSelector('#objectList button');
  return opened;
}

const listed = (page) => page.$$eval('#objectList button', (buttons) => buttons.map((b) => b.textContent));
const fields = (page) => page.$$eval('#objectFields tr', (rows) => rows.map((row) =>
  [row.querySelector('th').textContent, row.querySelector('td').textContent]));
const statusIs = (page, id, text) => page.waitForFunction(([node, expected]) =>
  document.getElementById(node).textContent === expected, [id, text]);

describe('object view', () => {
  it('lists, searches after typing stops and opens an object with its fields and model slot', async (t) => {
    const { page, callsTo, errors } = await openObjects(t);
    assert.deepEqual(await listed(page), ['1Crate', `3${HOSTILE}`, '9(unnamed)']);
    assert.deepEqual(await callsTo('CacheListLocs'), [['', 1, 200]]);
    assert.equal(await page.locator('#objectReferenceBar').isVisible(), false);

    await page.fill('#objectSearch', 'cr');
    await page.type('#objectSearch', 'a');
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheListLocs').length === 2);
    assert.deepEqual((await callsTo('CacheListLocs'))[1], ['cra', 1, 200], 'one search for the burst of typing');
    await page.waitForFunction(() => document.querySelectorAll('#objectList button').length === 1);

    await page.fill('#objectSearch', '');
    await page.waitForFunction(() => document.querySelectorAll('#objectList button').length === 3);
    await page.click('#objectList button[data-id="3"]');
    await statusIs(page, 'objectName', HOSTILE);
    assert.equal(await page.locator('.view-object img').count(), 0, 'outside text stays text');
    assert.deepEqual(await fields(page), [['id', '3'], ['name', HOSTILE], ['modelIds', '13, 14'],
      ['recolorOriginal', '4'], ['recolorTarget', '8']]);
    assert.deepEqual(await page.$eval('#objectModelSlot', (slot) => [slot.dataset.modelIds, slot.dataset.recolorOriginal,
      slot.dataset.recolorTarget, slot.hasAttribute('data-model-preview-slot')]), ['13,14', '4', '8', true]);
    assert.equal(await page.inputValue('#objectToml'), 'id = 3\n');
    assert.equal(await page.locator('#objectImport').isVisible(), false);

    await page.click('#objectList button[data-id="9"]');
    await statusIs(page, 'objectName', '(unnamed)');
    assert.deepEqual(errors, []);
  });

  it('saves the TOML, publishes after a safe preview and stops at a failed gate', async (t) => {
    const { page, callsTo, prompts } = await openObjects(t);
    await page.click('#objectList button[data-id="1"]');
    await statusIs(page, 'objectName', 'Crate');
    await page.fill('#objectToml', 'id = 1\nname = "Big crate"\n');
    await page.click('#objectSave');
    await statusIs(page, 'objectStatus', 'Saved 26 bytes · abcdef01');
    assert.deepEqual(await callsTo('CacheSaveLoc'), [[1, 'id = 1\nname = "Big crate"\n']]);

    await page.click('#objectDeploy');
    await statusIs(page, 'objectStatus', 'Published object 1 in 42 ms.');
    assert.deepEqual(prompts, ['Publish object Crate (#1) to the live cache? 1 pending edit(s).']);
    assert.deepEqual([await callsTo('CacheDeployPreview'), await callsTo('CacheDeployPublish')], [[['loc', [1]]], [['loc', [1]]]]);
    assert.deepEqual(await page.$$eval('#objectGates li', (items) => items.map((i) => i.dataset.passed)),
      ['true', 'true', 'true', 'true']);

    await page.click('#objectList button[data-id="9"]');
    await statusIs(page, 'objectName', '(unnamed)');
    await page.click('#objectDeploy');
    await statusIs(page, 'objectStatus',
      'not safe to publish (rebuild_faithful ✓ · archive_decodes ✗ · semantic_ok ✓ · manifest_matches_live ✓)');
    assert.equal(prompts.length, 1, 'nothing to confirm');
    assert.equal((await callsTo('CacheDeployPublish')).length, 1);
  });

  it('publishes nothing when the deploy is not confirmed', async (t) => {
    const { page, callsTo, prompts } = await openObjects(t, { confirm: false });
    await page.click('#objectList button[data-id="1"]');
    await statusIs(page, 'objectName', 'Crate');
    await page.click('#objectDeploy');
    await statusIs(page, 'objectStatus', 'Deploy cancelled.');
    assert.equal(prompts.length, 1);
    assert.deepEqual(await callsTo('CacheDeployPublish'), []);
  });

  it('shows an object\'s models in 3D: model files for staged objects, decoded meshes for reference ones', async (t) => {
    const { page, callsTo, errors } = await openObjects(t);
    const counts = () => page.textContent('#objectModelPreview .model-preview-counts');
    await page.click('#objectList button[data-id="3"]');
    await page.waitForFunction(() => /parts/.test(document.querySelector('#objectModelPreview .model-preview-counts')?.textContent));
    assert.match(await counts(), /^2 parts · /);
    assert.deepEqual((await callsTo('CacheFetchModelRawBase64')).map(([id]) => id).sort(), [13, 14]);
    assert.equal(await page.locator('#objectModelPreview canvas').count(), 1);

    // An object without models leaves the slot empty.
    await page.click('#objectList button[data-id="9"]');
    await statusIs(page, 'objectName', '(unnamed)');
    assert.equal(await page.locator('#objectModelPreview canvas').count(), 0);

    await page.selectOption('#objectSource', 'reference');
    await page.click('#objectList button[data-id="101"]');
    await page.waitForFunction(() => /parts/.test(document.querySelector('#objectModelPreview .model-preview-counts')?.textContent));
    assert.match(await counts(), /^2 parts · 6 v · 2 t/);
    assert.deepEqual((await callsTo('CacheGetReferenceModel')).map(([id]) => id).sort(), [502, 503]);
    assert.equal((await callsTo('CacheFetchModelRawBase64')).length, 2, 'reference models are not cache files');
    assert.deepEqual(errors, []);
  });

  it('shows and refreshes the reference cache and runs a model import once per preview', async (t) => {
    const { page, callsTo } = await openObjects(t);
    await page.selectOption('#objectSource', 'reference');
    await statusIs(page, 'objectFetched', 'Reference cache fetched 2026-01-01T00:00:00Z');
    assert.deepEqual(await callsTo('CacheListReferenceObjects'), [['', 1, 200]]);
    await page.click('#objectRefresh');
    await statusIs(page, 'objectFetched', 'Reference cache fetched 2026-02-02T00:00:00Z');
    assert.equal((await callsTo('CacheRefreshReferenceObjects')).length, 1);

    await page.click('#objectList button[data-id="101"]');
    await statusIs(page, 'objectName', 'Old door');
    assert.deepEqual([await page.locator('#objectEditActions').isVisible(), await page.$eval('#objectToml', (n) => n.readOnly)],
      [false, true]);
    await page.selectOption('#objectImportModel', '503');
    await page.selectOption('#objectImportMode', 'replace');
    await page.fill('#objectImportTarget', '131070');
    await page.click('#objectImportPreview');
    await statusIs(page, 'objectImportStatus', 'invalid replacement model id');
    await page.fill('#objectImportTarget', '12');
    await page.click('#objectImportPreview');
    await statusIs(page, 'objectImportStatus', 'Ready to import as model 12.');
    assert.deepEqual(await callsTo('CachePreviewModelImport'), [[101, 503, 'replace', 12]]);
    assert.equal(await page.textContent('#objectMeshSummary'),
      'Converted: model 15, 3 vertices, 1 triangles | Existing: model 12, 6 vertices, 2 triangles');

    await page.click('#objectImportPublish');
    await statusIs(page, 'objectImportStatus', 'The import did not complete. unknown plan token');
    assert.deepEqual(await callsTo('CachePublishModelImport'), [['plan_1']]);
    assert.equal(await page.isDisabled('#objectImportPublish'), true, 'a failed publish drops the plan');
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openObjects(t);
    await page.click('#objectList button[data-id="3"]');
    await statusIs(page, 'objectName', HOSTILE);
    await page.click('#objectDeploy');
    await page.waitForSelector('#objectGates li');
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, {
      view: 'object',
      boxes: '.card, .object-fields, .object-model-slot, .object-list',
    });
    assert.deepEqual(findings, []);
  });
});
