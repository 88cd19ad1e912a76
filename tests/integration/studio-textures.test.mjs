// The texture editor's methods through talvo-invoke against the emulator: each row
// of ROUTES is one call and either the one request it must send (method, path with
// query, JSON body) exactly as the emulator recorded it, or the local refusal that
// sends nothing. Then the whole draft -> plan -> publish path, and the export that
// writes only a native PNG or valid JSON, through the dialog-answer seam.
import assert from 'node:assert/strict';
import { readFile, readdir, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { invoke, makeHome } from '../support/launcher-tools.mjs';
import { requestsOf } from '../support/studio-table.mjs';
import { encodeRgbaPng } from '../../tools/emulator/lib/texture-png.mjs';

const STAFF = ['staff@talvo.test', 'staff-demo-pass', '', false];
const T = '/api/launcher/admin/cache/textures';
const png = (width, height, fill = 90) => encodeRgbaPng(width, height, new Uint8Array(width * height * 4).fill(fill));
const dataUrl = (bytes) => `data:image/png;base64,${bytes.toString('base64')}`;
const PNG64 = dataUrl(png(64, 64));

// { call, args, sends: [method, path, body?] | refuses: text, result?: check, error?: text }
const ROUTES = [
  { call: 'CacheBrowseTextures', args: ['', 'all', 0, 0], sends: ['GET', `${T}?filter=all&page=1&per=60&search=`],
    result: (r) => assert.deepEqual([r.total, r.per, r.items[4]],
      [6, 60, { id: 197, name: 'marble', has_image: true, has_definition: true, draft_status: 'live' }]) },
  { call: 'CacheBrowseTextures', args: ['ma rb', 'images', -3, 120], sends: ['GET', `${T}?filter=images&page=1&per=120&search=ma+rb`] },
  { call: 'CacheBrowseTextures', args: ['', 'missing', 2, 121], sends: ['GET', `${T}?filter=missing&page=2&per=60&search=`] },
  { call: 'CacheBrowseTextures', args: ['&', 'odd', 1, 1], sends: ['GET', `${T}?filter=odd&page=1&per=1&search=%26`],
    error: 'invalid filter' },
  { call: 'CacheGetTexture', args: [197], sends: ['GET', `${T}/197`],
    result: (r) => assert.deepEqual([r.image.width, r.image.has_alpha, r.schema[0].kind, r.draft_status, r.cache_path],
      [64, true, 'flag', 'live', 'textures/197.png']) },
  { call: 'CacheGetTexture', args: [3], sends: ['GET', `${T}/3`], result: (r) => assert.equal(r.image, null) },
  { call: 'CacheGetTexture', args: [65536], refuses: 'invalid texture slot' },
  { call: 'CacheGetTexture', args: [-1], refuses: 'invalid texture slot' },
  { call: 'CacheFetchTexturePng', args: [197, false], sends: ['GET', `${T}/197/image.png?live=false`],
    result: (r) => assert.match(r, /^data:image\/png;base64,iVBORw0KGgo/) },
  { call: 'CacheFetchTexturePng', args: [65535, true], sends: ['GET', `${T}/65535/image.png?live=true`],
    error: 'texture 65535 not found' },
  { call: 'CacheFetchTexturePng', args: [65536, true], refuses: 'invalid texture slot' },
  { call: 'CacheSaveTexture', args: [0, 'rev-old', { aByte1225: 5 }, ''],
    sends: ['PUT', `${T}/0`, { revision: 'rev-old', fields: { aByte1225: 5 }, png: '' }],
    error: 'revision conflict: reload the texture' },
  { call: 'CacheSaveTexture', args: [1, 'r', {}, PNG64], sends: ['PUT', `${T}/1`, { revision: 'r', fields: {}, png: PNG64 }],
    error: 'revision conflict: reload the texture' },
  { call: 'CacheSaveTexture', args: [65536, 'r', {}, ''], refuses: 'invalid texture slot' },
  { call: 'CacheDiscardTexture', args: [2, 'r'], sends: ['DELETE', `${T}/2/draft`, { revision: 'r' }],
    error: 'revision conflict: reload the texture' },
  { call: 'CacheDiscardTexture', args: [65536, 'r'], refuses: 'invalid texture slot' },
  { call: 'CachePreviewTexture', args: [2, ''], sends: ['POST', `${T}/2/preview`, { revision: '' }],
    error: 'revision conflict: reload the texture' },
  { call: 'CachePreviewTexture', args: [65536, ''], refuses: 'invalid texture slot' },
  // An empty token travels as it is; the services refuse it.
  { call: 'CachePublishTexture', args: [2, ''], sends: ['POST', `${T}/2/publish`, { confirm: true, plan_token: '' }],
    error: 'verified publish plan is required' },
  { call: 'CachePublishTexture', args: [65536, 'plan_x'], refuses: 'invalid texture slot' },
];

const callArgs = (rows) => rows.flatMap((row) => [row.call, JSON.stringify(row.args)]);

async function run(home, rows, { login = true, env = {} } = {}) {
  const { code, lines, stderr } = await invoke(home, [...(login ? ['Login', JSON.stringify(STAFF)] : []), ...callArgs(rows)],
    { env });
  assert.equal(code, 0, stderr);
  const answers = lines.filter((l) => l.method);
  if (login) assert.equal(answers.shift().result?.success, true);
  return answers;
}

const recorded = (requests) => requests.map((r) => {
  const entry = [r.method, r.path];
  if (r.body !== '') entry.push(JSON.parse(r.body));
  return entry;
});

describe('studio texture conformance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends exactly the request of every row, and nothing for a local refusal', async (t) => {
    const home = await makeHome(t);
    await run(home, []);
    const skip = (await requestsOf(home)).length;
    await emulatorControl('POST', 'reset');
    const answers = await run(home, ROUTES);
    assert.deepEqual(answers.map((a) => a.method), ROUTES.map((row) => row.call));
    const sent = recorded((await requestsOf(home)).slice(skip));
    assert.deepEqual(sent, ROUTES.filter((row) => row.sends).map((row) => row.sends));
    ROUTES.forEach((row, i) => {
      const name = `${row.call}(${JSON.stringify(row.args).slice(1, 60)})`;
      if (row.refuses !== undefined || row.error !== undefined) {
        assert.equal(answers[i].error, row.refuses ?? row.error, name);
      } else {
        assert.equal(answers[i].error, undefined, name);
        row.result?.(answers[i].result);
      }
    });
  });

  it('refuses every service method without a sign-in and sends nothing', async (t) => {
    const home = await makeHome(t);
    const rows = ROUTES.filter((row, i) => ROUTES.findIndex((other) => other.call === row.call) === i);
    assert.equal(rows.length, 7);
    const answers = await run(home, rows, { login: false });
    rows.forEach((row, i) => assert.equal(answers[i].error, 'not signed in', row.call));
    assert.equal((await emulatorControl('GET', 'requests')).length, 0);
  });

  it('saves a draft, previews it and publishes the plan', async (t) => {
    const home = await makeHome(t);
    const [detail] = await run(home, [{ call: 'CacheGetTexture', args: [0] }]);
    const fields = { ...detail.result.fields, aByte1225: 7 };
    const [saved] = await run(home, [{ call: 'CacheSaveTexture', args: [0, detail.result.revision, fields, PNG64] }]);
    assert.deepEqual([saved.result.draft_status, saved.result.image_changed, saved.result.fields.aByte1225], ['draft', true, 7]);
    const [plan] = await run(home, [{ call: 'CachePreviewTexture', args: [0, saved.result.revision] }]);
    assert.deepEqual([plan.result.operations.length, plan.result.field_changes, plan.result.image_changed],
      [2, [{ field: 'aByte1225', before: 0, after: 7 }], true]);
    const [published, image] = await run(home, [{ call: 'CachePublishTexture', args: [0, plan.result.plan_token] },
      { call: 'CacheFetchTexturePng', args: [0, true] }]);
    assert.deepEqual([published.result.published, published.result.detail.draft_status, published.result.backup.length > 0],
      [true, 'live', true]);
    assert.equal(image.result, PNG64);
  });

  it('exports a native PNG or JSON where the dialog says, and refuses anything else before the dialog', async (t) => {
    const home = await makeHome(t);
    const answers = path.join(home, 'dialog-answers');
    const out = (name) => path.join(home, name);
    await writeFile(answers, [out('a.png'), out('b.json')].map((p) => `{"dialog":"save","path":${JSON.stringify(p)}}\n`)
      .join('') + '{"dialog":"save","cancel":true}\n');
    // The size limit's boundary is the unit test's: one argument can't carry 400,000 characters.
    const json = JSON.stringify({ id: 5, cache_path: 'textures/5.png', fields: {} }, null, 2);
    const rows = [
      { call: 'CacheExportTexture', args: [5, 'png', dataUrl(png(64, 32))] },
      { call: 'CacheExportTexture', args: [5, 'png', dataUrl(png(256, 256))] },
      { call: 'CacheExportTexture', args: [5, 'png', png(64, 64).toString('base64')] },
      { call: 'CacheExportTexture', args: [65536, 'png', PNG64] },
      { call: 'CacheExportTexture', args: [5, 'png', PNG64] },
      { call: 'CacheExportTexture', args: [5, 'json', json] },
      { call: 'CacheExportTexture', args: [5, 'json', '{}'] },
    ];
    const results = await run(home, rows, { login: false, env: { TALVO_DEV_DIALOG_ANSWERS: answers } });
    assert.deepEqual(results.map((a) => a.error ?? a.result), [
      'invalid native texture PNG', 'invalid native texture PNG', 'export must be PNG or JSON', 'invalid texture slot',
      out('a.png'), out('b.json'), '',
    ]);
    assert.ok((await readFile(out('a.png'))).equals(png(64, 64)));
    assert.equal(await readFile(out('b.json'), 'utf8'), json);
    assert.equal((await stat(out('a.png'))).mode & 0o777, 0o644);
    const shown = (await readFile(`${answers}.log`, 'utf8')).trim().split('\n').map((l) => JSON.parse(l).title);
    assert.deepEqual(shown, ['Export texture', 'Export texture', 'Export texture']);
    assert.deepEqual((await readdir(home)).filter((f) => f.startsWith('.talvo-save')), []);
    assert.equal((await emulatorControl('GET', 'requests')).length, 0);
  });
});
