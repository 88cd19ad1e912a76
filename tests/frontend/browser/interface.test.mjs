// The interface editor against the fake backend: the list (root mark, cut
// labels, outside text kept as text, filters), the stage of a tree with a
// self-parented root and a child naming its ancestor, sprites fetched once
// by name and never for numeric overrides, inspector edits that make a
// definition dirty, the dirty save where one of three fails, the JSON view's
// parse check and save as typed, the plan-form label deploy, and the audit
// (axe, contrast) in both schemes at the three window sizes.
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
// The models the avatar and the model window name.
const MODELS = {
  77: base64(encodeModel(sampleModelDesign('type3'))),
  501: base64(encodeModel(sampleModelDesign('type3'))),
  502: base64(encodeModel(sampleModelDesign('old'))),
};

// A 1x1 red PNG.
const RED_PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

function fakeInterfaces({ hostile, red, model }) {
  const defs = {
    10: { interfaceId: 10, parentId: 10, type: 0, width: 300, height: 200, children: [10, 11, 12, 13, 14, 15, 16],
      childX: [0, 10, 10, 100, 150, 200, 20], childY: [0, 10, 60, 10, 10, 10, 120], actions: ['Close', null] },
    11: { interfaceId: 11, parentId: 10, type: 4, width: 120, height: 30, disabledMessage: 'Hello\\nworld',
      textColor: 0xffffff, fontIndex: 1 },
    12: { interfaceId: 12, parentId: 10, type: 3, width: 40, height: 20, isFilled: true, disabledColor: 0x00ff00 },
    13: { interfaceId: 13, parentId: 10, type: 5, width: 32, height: 32, spriteDisabledName: 'logo' },
    14: { interfaceId: 14, parentId: 10, type: 5, width: 32, height: 32, spriteDisabledName: '#123' },
    15: { interfaceId: 15, parentId: 10, type: 0, width: 60, height: 60, children: [10, 17, 18], childX: [0, 4, 0],
      childY: [0, 4, 40] },
    16: { interfaceId: 16, parentId: 10, type: 6, width: 80, height: 60, mediaType: 1, mediaID: 77 },
    17: { interfaceId: 17, parentId: 15, type: 5, width: 32, height: 32, spriteEnabledName: 'missing-one' },
    18: { interfaceId: 18, parentId: 15, type: 6, width: 60, height: 70, defaultMediaType: 0 },
  };
  window.talvoFake.answer('CacheListInterfaces', (search, parent, type, topLevel, page, per) => ({
    total: 2, page, per,
    items: [
      { id: 10, parent: 10, type: 0, label: 'Bank screen with a rather long label text', width: 300, height: 200, has_children: true },
      { id: 11, parent: 10, type: 4, label: hostile, width: 120, height: 30, has_children: false },
    ],
  }));
  // Alternately "def" and the "json" text, as the services may send either.
  window.talvoFake.answer('CacheGetInterface', (id) => (defs[id] === undefined
    ? Promise.reject(new Error(`interface ${id} not found`))
    : id % 2 === 0 ? { id, json: '', def: defs[id] } : { id, json: JSON.stringify(defs[id]) }));
  window.talvoFake.answer('CacheFetchMediaSpritePng', (name) => (name === 'logo'
    ? red : Promise.reject(new Error('sprite not found'))));
  window.talvoFake.answer('CacheSaveInterface', (id, json) => ({ id, size: json.length, sha256: 'abcdef1234567890', fields: {} }));
  window.talvoFake.answer('CacheDeployPreview', (type, ids) => ({
    safe_to_publish: true, pending_edits: 1, plan_token: `plan-${type}-${ids.join(',')}`,
    live_archive_sha256: '1'.repeat(64), planned_archive_sha256: '2'.repeat(64), gates: {},
  }));
  window.talvoFake.answer('CacheDeployPublishPlan', () => ({ published: true }));
  window.talvoFake.answer('GetPlayerAvatar', (username) => (username === 'DemoStaff'
    ? { username, gender: 'male', head: { modelIds: [501], recolorOriginal: [], recolorTarget: [] },
      full: { modelIds: [501, 502], recolorOriginal: [], recolorTarget: [] } }
    : Promise.reject(new Error('player not found'))));
  window.talvoFake.answer('CacheFetchModelRawBase64', (id) => model[id] ?? Promise.reject(new Error(`model ${id} not found`)));
}

async function openInterfaces(t) {
  const opened = await openDashboard(t, STAFF, { setup: fakeInterfaces, arg: { hostile: HOSTILE, red: RED_PIXEL, model: MODELS } });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return dialog.accept();
  });
  await page.click('.sidebar [data-view="interface"]');
  await page.waitForSelector('#ifaceRows tr');
  return opened;
}

async function openTen(page) {
  await page.click('#ifaceRows button[aria-label="Open interface 10"]');
  await page.waitForFunction(() => document.querySelectorAll('#ifaceWidgets li').length === 9);
}

const widgets = (page) => page.$$eval('#ifaceWidgets button', (items) => items.map((item) => item.textContent));
const status = (page) => page.textContent('#ifaceStatus');

describe('interface editor', () => {
  it('lists interfaces with their root mark and cut label, keeps outside text as text, and filters', async (t) => {
    const { page, callsTo, errors } = await openInterfaces(t);
    const rows = await page.$$eval('#ifaceRows tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepEqual(rows, [
      ['10', 'container', '10 ROOT', 'Bank screen with a rather long label ▸'],
      ['11', 'label', '10', HOSTILE.slice(0, 36)],
    ]);
    assert.equal(await page.locator('#ifaceRows img').count(), 0);
    await page.fill('#ifaceSearch', 'bank');
    await page.fill('#ifaceParent', '10');
    await page.selectOption('#ifaceType', '4');
    await page.check('#ifaceTopLevel');
    await page.click('#ifaceFilters button[type="submit"]');
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheListInterfaces').length === 2);
    assert.deepEqual((await callsTo('CacheListInterfaces'))[1], ['bank', '10', '4', true, 1, 200]);
    assert.equal(await page.textContent('#ifacePage'), 'Page 1 of 1 · 2 interfaces');
    assert.deepEqual(errors, []);
  });

  it('draws a cyclic tree once per widget, fetching named sprites once and numeric overrides never', async (t) => {
    const { page, callsTo, errors } = await openInterfaces(t);
    await openTen(page);
    assert.deepEqual(await widgets(page), [
      '10 · container', '11 · label', '12 · rect', '13 · sprite', '14 · sprite', '15 · container', '17 · sprite',
      '18 · model', '16 · model',
    ]);
    const loads = (await callsTo('CacheGetInterface')).map(([id]) => id).sort((a, b) => a - b);
    assert.deepEqual(loads, [10, 11, 12, 13, 14, 15, 16, 17, 18], 'every definition loaded once');
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheFetchMediaSpritePng').length === 2);
    await page.selectOption('#ifaceRegion', 'Inventory');
    await page.click('#ifaceTabJson');
    await page.click('#ifaceTabStage');
    assert.deepEqual((await callsTo('CacheFetchMediaSpritePng')).map(([name]) => name).sort(), ['logo', 'missing-one']);
    // The red sprite was drawn where widget 13 sits in the Inventory region
    // (the 300 x 200 root is wider than it, so it starts at 0, 30).
    const pixel = await page.evaluate(() => [...document.getElementById('ifaceStage').getContext('2d')
      .getImageData(100, 40, 1, 1).data]);
    assert.deepEqual(pixel, [255, 0, 0, 255]);
    assert.deepEqual(errors, []);
  });

  it('marks an edited widget dirty, saves one after another and keeps the failed one dirty', async (t) => {
    const { page, callsTo } = await openInterfaces(t);
    await openTen(page);
    for (const [widget, key, value] of [['12 · rect', 'disabledColor', '#0000ff'], ['11 · label', 'disabledMessage', 'Bye'],
      ['13 · sprite', 'width', '48']]) {
      await page.click(`#ifaceWidgets button:text-is("${widget}")`);
      const input = page.locator(`#ifaceFields input[data-key="${key}"]`);
      await input.fill(value);
      await input.dispatchEvent('change');
    }
    assert.equal(await page.textContent('#ifaceSave'), 'Save 3 dirty');
    const blue = await page.evaluate(() => [...document.getElementById('ifaceStage').getContext('2d')
      .getImageData(116, 129, 1, 1).data]);
    assert.deepEqual(blue, [0, 0, 255, 255], 'the stage shows the edited colour');

    await page.evaluate(() => window.talvoFake.answer('CacheSaveInterface', (id, json) => (id === 11
      ? Promise.reject(new Error('revision conflict')) : { id, size: json.length, sha256: 'ab' })));
    await page.click('#ifaceSave');
    await page.waitForFunction(() => document.getElementById('ifaceStatus').textContent.startsWith('saved'));
    assert.equal(await status(page), 'saved 2, failed 1 (11: revision conflict)');
    assert.equal(await page.textContent('#ifaceSave'), 'Save 1 dirty');
    const saves = await callsTo('CacheSaveInterface');
    assert.deepEqual(saves.map(([id]) => id), [12, 11, 13]);
    assert.equal(JSON.parse(saves[0][1]).disabledColor, 0x0000ff);
    assert.match(saves[0][1], /^\{\n {2}"interfaceId": 12,/, 'two-space indentation');
  });

  it('saves JSON exactly as typed once it parses, and opens children from the JSON view', async (t) => {
    const { page, callsTo } = await openInterfaces(t);
    await openTen(page);
    await page.click('#ifaceTabJson');
    const links = await page.$$eval('#ifaceChildren button', (items) => items.map((item) => item.textContent));
    assert.deepEqual(links.slice(0, 2), ['10 at 0, 0', '11 at 10, 10']);
    await page.click('#ifaceChildren button:text-is("11 at 10, 10")');
    await page.waitForFunction(() => document.getElementById('ifaceEditorTitle').textContent === 'Interface 11');
    assert.equal(JSON.parse(await page.inputValue('#ifaceJson')).disabledMessage, 'Hello\\nworld');
    await openTen(page);
    await page.fill('#ifaceJson', '{"type": 0,');
    await page.click('#ifaceJsonSave');
    await page.waitForFunction(() => document.getElementById('ifaceStatus').textContent.startsWith('Invalid JSON: '));
    assert.deepEqual(await callsTo('CacheSaveInterface'), []);
    const typed = '{"interfaceId":10,"type":0,"width":64,"height":64}';
    await page.fill('#ifaceJson', typed);
    await page.click('#ifaceJsonSave');
    await page.waitForFunction(() => document.getElementById('ifaceStatus').textContent.startsWith('Saved'));
    assert.equal(await status(page), `Saved ${typed.length} bytes · abcdef12`);
    assert.deepEqual(await callsTo('CacheSaveInterface'), [[10, typed]]);
    assert.equal(await page.textContent('#ifaceChildren'), 'None');
    await page.click('#ifaceTabStage');
    assert.deepEqual(await widgets(page), ['10 · container'], 'the saved definition has no children now');
  });

  it('deploys the labels with the plan token after confirmation', async (t) => {
    const { page, callsTo, prompts } = await openInterfaces(t);
    await openTen(page);
    await page.click('#ifaceDeploy');
    await page.waitForFunction(() => document.getElementById('ifaceStatus').textContent.startsWith('Published'));
    assert.equal(prompts.length, 1);
    assert.match(prompts[0], /1111111111111111 → planned 2222222222222222/);
    assert.deepEqual(await callsTo('CacheDeployPreview'), [['interface', [10]]]);
    assert.deepEqual(await callsTo('CacheDeployPublishPlan'), [['interface', [10], 'plan-interface-10']]);
  });

  it('renders model windows in 3D: the preview player\'s head for a small window, a named model', async (t) => {
    const { page, callsTo, errors } = await openInterfaces(t);
    await openTen(page);
    assert.deepEqual(await callsTo('CacheFetchModelRawBase64'), [], 'nothing in 3D until asked');
    await page.fill('#ifaceUsername', 'DemoStaff');
    await page.dispatchEvent('#ifaceUsername', 'change');
    await page.check('#ifaceModels');
    await page.waitForFunction(() => window.talvoFake.callsTo('CacheFetchModelRawBase64').length === 2);
    assert.deepEqual(await callsTo('GetPlayerAvatar'), [['DemoStaff', 'both']]);
    // The 60 x 70 window is small: the head (model 501), and model 77.
    assert.deepEqual((await callsTo('CacheFetchModelRawBase64')).map(([id]) => id).sort(), [501, 77]);
    // Both drawn on the stage over their placeholders: the Screen region
    // puts the 300 x 200 root at 106, 67; the head's window sits at 306, 117
    // (inside widget 15), the model's at 126, 187.
    await page.waitForFunction(() => document.querySelectorAll('.iface-model-host').length === 0 &&
      window.talvoFake.callsTo('CacheFetchModelRawBase64').length === 2);
    const changed = await page.evaluate(async (boxes) => {
      const ctx = document.getElementById('ifaceStage').getContext('2d');
      const grab = () => boxes.map(([x, y, w, h]) => ctx.getImageData(x, y, w, h).data);
      const before = grab();
      const box = document.getElementById('ifaceModels');
      box.checked = false;
      box.dispatchEvent(new Event('change'));
      const placeholders = grab();
      box.checked = true;
      box.dispatchEvent(new Event('change'));
      return before.map((data, i) => data.filter((value, j) => value !== placeholders[i][j]).length / 4);
    }, [[306, 117, 60, 70], [126, 187, 80, 60]]);
    assert.ok(changed[0] > 1000 && changed[1] > 1000, `pixels that differ from the placeholders: ${changed}`);
    // Switching 3D off and on again reused the pictures.
    assert.equal((await callsTo('CacheFetchModelRawBase64')).length, 2);
    assert.equal((await callsTo('GetPlayerAvatar')).length, 1);
    assert.deepEqual(errors, []);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const { page, screenshot } = await openInterfaces(t);
    await openTen(page);
    await page.click('#ifaceWidgets button:text-is("11 · label")');
    await page.mouse.move(0, 0);
    const findings = await auditAtEverySize(page, screenshot, {
      view: 'interface',
      boxes: '.card, .iface-fields, .iface-toolbar',
    });
    assert.deepEqual(findings, []);
  });
});
