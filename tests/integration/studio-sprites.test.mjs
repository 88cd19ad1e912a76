// The sprite group methods through talvo-invoke against the emulator: each row of
// ROUTES is one call and either the one request it must send (method, path with
// query, body text exactly as the page gave it) as the emulator recorded it, or the
// local refusal that sends nothing. A last test saves an export through the
// answered save dialog.
import assert from 'node:assert/strict';
import { readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { recorded, requestsOf, runRows, sentOf } from '../support/studio-table.mjs';

const STAFF = ['staff@talvo.test', 'staff-demo-pass', '', false];
const G = '/api/launcher/admin/cache/sprite-groups';

const DOC = {
  schema: 'talvo.sprite-group.v1', key: '4_12_0', maxWidth: 2, maxHeight: 1, palette: ['#FFFFFF'],
  frames: [{ xOffset: 0, yOffset: 0, width: 2, height: 1, flags: 0, indices: 'AQA=', alpha: null }],
};
// Bodies keep the page's own spacing and key order: the launcher passes the text on.
const SAVE = `{"document": ${JSON.stringify(DOC)},  "revision":"r1"}`;
const DISCARD = '{"revision": "r2"}';
const IMPORT = JSON.stringify({ project: DOC });
const EXPORT = JSON.stringify({ document: DOC, format: 'json', frame: 0 });
const PREVIEW = JSON.stringify({ target: { kind: 'named', frame: 0, name: 'newicon' } });
const PUBLISH = '{"confirm":true,"plan_token":"plan_unknown"}';

// { call, args, sends: [method, path, bodyText?] | refuses: text, result?: check, error?: text }
const ROUTES = [
  { call: 'CacheListSpriteGroups', args: ['', 0, 0], sends: ['GET', `${G}?search=&page=1&per=200`],
    result: (r) => assert.deepEqual([r.total, r.page, r.per, r.items[0]], [7, 1, 200,
      { key: '4_0_0', idx: 4, archive: 0, file: 0, frames: 2, maxWidth: 16, maxHeight: 16 }]) },
  { call: 'CacheListSpriteGroups', args: ['4_12 &x', 3, 501], sends: ['GET', `${G}?search=4_12+%26x&page=3&per=200`] },
  { call: 'CacheListSpriteGroups', args: ['4_12', -1, 50], sends: ['GET', `${G}?search=4_12&page=1&per=50`],
    result: (r) => assert.deepEqual(r.items.map((i) => i.key), ['4_12_0', '4_12_1']) },

  { call: 'CacheGetSpriteGroup', args: ['4_12_0'], sends: ['GET', `${G}/4_12_0`],
    result: (r) => assert.deepEqual([r.status, r.revision, r.key, r.frames, r.document.schema],
      ['source', 'r1', '4_12_0', [0], 'talvo.sprite-group.v1']) },
  { call: 'CacheGetSpriteGroup', args: [''], refuses: 'empty key' },
  { call: 'CacheGetSpriteGroup', args: ['..'], refuses: 'invalid sprite key' },
  { call: 'CacheGetSpriteGroup', args: ['a/b c'], sends: ['GET', `${G}/a%2Fb%20c`], error: 'invalid sprite key' },

  { call: 'CacheFetchSpriteGroupFramePng', args: ['4_0_0', 1], sends: ['GET', `${G}/4_0_0/frame/1.png`],
    result: (r) => assert.match(r, /^data:image\/png;base64,iVBORw0KGgo[A-Za-z0-9+/]+=*$/) },
  { call: 'CacheFetchSpriteGroupFramePng', args: ['', 0], refuses: 'empty key' },
  { call: 'CacheFetchSpriteGroupFramePng', args: ['4_0_0/../../items', 0], refuses: 'invalid sprite key' },
  { call: 'CacheFetchSpriteGroupFramePng', args: ['4_0_0?x=', 0], refuses: 'invalid sprite key' },
  { call: 'CacheFetchSpriteGroupFramePng', args: ['4_01_2', 0], refuses: 'invalid sprite key' },
  { call: 'CacheFetchSpriteGroupFramePng', args: ['4_0_0', -1], refuses: 'invalid frame -1' },

  { call: 'CacheSpriteLiveTargets', args: ['4_0_0'], sends: ['GET', `${G}/4_0_0/targets`],
    result: (r) => assert.deepEqual(r, { key: '4_0_0', textures: [{ id: 12, name: 'Rock wall' }], named: [] }) },
  { call: 'CacheSpriteLiveTargets', args: ['6_1_1'], refuses: 'invalid sprite key' },

  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'save', SAVE], sends: ['PUT', `${G}/4_12_0`, SAVE],
    result: (r) => assert.equal(r.revision, 'r2') },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'discard', DISCARD], sends: ['DELETE', `${G}/4_12_0/draft`, DISCARD],
    result: (r) => assert.deepEqual([r.revision, r.document.maxWidth], ['r3', 8]) },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'import', IMPORT], sends: ['POST', `${G}/4_12_0/import`, IMPORT],
    result: (r) => assert.deepEqual(r.document, DOC) },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'export', EXPORT], sends: ['POST', `${G}/4_12_0/export`, EXPORT],
    result: (r) => assert.deepEqual([r.name, JSON.parse(Buffer.from(r.data, 'base64'))], ['4_12_0.json', DOC]) },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'preview', PREVIEW], sends: ['POST', `${G}/4_12_0/preview`, PREVIEW],
    result: (r) => assert.deepEqual([r.path, 'before' in r, r.plan_token.startsWith('plan_')], ['sprites/newicon.png', false, true]) },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'publish', PUBLISH], sends: ['POST', `${G}/4_12_0/publish`, PUBLISH],
    error: 'unknown plan token' },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'Save', SAVE], refuses: 'unsupported sprite operation' },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'targets', '{}'], refuses: 'unsupported sprite operation' },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'Save', '[]'],
    refuses: 'invalid sprite request: the body is not a JSON object' },
  { call: 'CacheSpriteEditorAction', args: ['4_12_0', 'save', '{"a":'], refuses: /^invalid sprite request: \[json\.exception\.parse_error/ },
  { call: 'CacheSpriteEditorAction', args: ['4_01_2', 'save', SAVE], refuses: 'invalid sprite key' },
  { call: 'CacheSpriteEditorAction', args: ['', 'save', SAVE], refuses: 'invalid sprite key' },

  { call: 'CacheSaveSpriteExport', args: ['x.gif', 'AA=='], refuses: 'invalid export filename' },
  { call: 'CacheSaveSpriteExport', args: ['../x.png', 'AA=='], refuses: 'invalid export filename' },
  { call: 'CacheSaveSpriteExport', args: [`${'a'.repeat(177)}.png`, 'AA=='], refuses: 'invalid export filename' },
  { call: 'CacheSaveSpriteExport', args: ['frame_1.png', 'AA='], refuses: 'invalid export data' },
];

async function loginTraffic(home) {
  await emulatorControl('POST', 'reset');
  await runRows(home, STAFF, []);
  return (await requestsOf(home)).length;
}

describe('sprite group conformance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends exactly the request of every row, and nothing for a local refusal', async (t) => {
    const home = await makeHome(t);
    const skip = await loginTraffic(home);
    await emulatorControl('POST', 'reset');
    const answers = await runRows(home, STAFF, ROUTES);
    assert.deepEqual(answers.map((a) => a.method), ROUTES.map((row) => row.call));
    const sent = recorded((await requestsOf(home)).slice(skip), { rawBodies: true });
    assert.deepEqual(sent, ROUTES.flatMap(sentOf), 'requests in call order');
    ROUTES.forEach((row, i) => {
      const name = `${row.call}(${JSON.stringify(row.args).slice(1, -1).slice(0, 80)})`;
      const expected = row.refuses ?? row.error;
      if (expected instanceof RegExp) assert.match(answers[i].error ?? '', expected, name);
      else if (expected !== undefined) assert.equal(answers[i].error, expected, name);
      else {
        assert.equal(answers[i].error, undefined, name);
        row.result?.(answers[i].result);
      }
    });
  });

  it('refuses every method without a sign-in and sends nothing', async (t) => {
    const home = await makeHome(t);
    const rows = ROUTES.filter((row, i) => ROUTES.findIndex((other) => other.call === row.call) === i);
    assert.equal(rows.length, 6, 'every sprite method has a row');
    const answers = await runRows(home, null, rows);
    rows.forEach((row, i) => assert.equal(answers[i].error, 'not signed in', row.call));
    assert.equal((await emulatorControl('GET', 'requests')).length, 0);
  });

  it('writes an export where the save dialog points, and nothing when it is cancelled', async (t) => {
    const home = await makeHome(t);
    const target = path.join(home, 'picked.png');
    const answersFile = path.join(home, 'dialog-answers.jsonl');
    await writeFile(answersFile, `${JSON.stringify({ dialog: 'save', path: target })}\n${JSON.stringify({ dialog: 'save', cancel: true })}\n`);
    const [saved, cancelled] = await runRows(home, STAFF, [
      { call: 'CacheSaveSpriteExport', args: ['frame_1.png', 'iVBORw0KGgo='] },
      { call: 'CacheSaveSpriteExport', args: ['group-5_1_2.zip', 'UEsFBg=='] },
    ], { TALVO_DEV_DIALOG_ANSWERS: answersFile });
    assert.deepEqual([saved.result, cancelled.result], [target, '']);
    assert.deepEqual(await readFile(target), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    assert.equal((await stat(target)).mode & 0o777, 0o600);
    const shown = (await readFile(`${answersFile}.log`, 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(shown.map((d) => [d.dialog, d.title]), [['save', 'Save exported file'], ['save', 'Save exported file']]);
  });
});
