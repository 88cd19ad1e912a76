// The studio catalogue's methods through talvo-invoke against the emulator: each
// row of ROUTES is one call and either the one request it must send (method, path
// with query, JSON body) exactly as the emulator recorded it, or the local refusal
// that sends nothing. The table is also the list of the catalogue's routes.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { recorded, requestsOf, runRows, sentOf } from '../support/studio-table.mjs';

const STAFF = ['staff@talvo.test', 'staff-demo-pass', '', false];
const PLAYER = ['player@talvo.test', 'player-demo-pass', '', false];
const C = '/api/launcher/admin/cache';
const TOML = 'id = 1\nname = "Iron sword"\n';

// { call, args, sends: [method, path, body?] | refuses: text, result?: check, error?: text }
// Paths are the whole request target; "%s" rows show the escaping.
const ROUTES = [
  { call: 'CacheGetActiveSource', args: [], result: (r) => assert.deepEqual(r, {
    id: 'vorn-live', name: 'VORN/Talvo live cache', url: 'https://api.talvo.test/data/cache', is_default: true }) },
  { call: 'CacheItemIconURL', args: [4151], result: (r) => assert.equal(r, '/_talvo/item-icons/4151.png') },
  { call: 'CacheGetStats', args: [], sends: [['GET', `${C}/items?per=1`], ['GET', `${C}/npcs?per=1`],
    ['GET', `${C}/locs?per=1`], ['GET', `${C}/seqs?per=1`], ['GET', `${C}/sprite-groups?per=1`],
    ['GET', `${C}/interfaces?per=1`]],
  result: (r) => assert.deepEqual([r.item_count, r.npc_count, r.loc_count, r.seq_count, r.sprite_count,
    r.interface_count, 'error' in r], [4, 3, 3, 2, 7, 5, false]) },

  { call: 'CacheListItems', args: ['', 0, 0], sends: ['GET', `${C}/items?page=1&per=200`],
    result: (r) => assert.deepEqual([r.total, r.page, r.per, r.items[3]], [4, 1, 200, { id: 4151, name: 'Abyssal whip' }]) },
  { call: 'CacheListItems', args: ['a b', 3, 501], sends: ['GET', `${C}/items?page=3&per=200&search=a+b`] },
  { call: 'CacheListItems', args: ['whip&co', -2, 500], sends: ['GET', `${C}/items?page=1&per=500&search=whip%26co`] },
  { call: 'CacheGetItem', args: [4151], sends: ['GET', `${C}/items/4151`],
    result: (r) => assert.deepEqual([r.id, r.fields.cost, r.fields.members], [4151, 120001, true]) },
  { call: 'CacheGetItem', args: [-1], refuses: 'invalid id -1' },
  { call: 'CacheGetItem', args: [999], sends: ['GET', `${C}/items/999`], error: 'item 999 not found' },
  { call: 'CacheSaveItem', args: [1, TOML], sends: ['PUT', `${C}/items/1`, { toml: TOML }],
    result: (r) => assert.deepEqual([r.id, r.size, r.fields.name, r.sha256.length], [1, TOML.length, 'Iron sword', 64]) },
  { call: 'CacheSaveItem', args: [-5, TOML], refuses: 'invalid id -5' },
  { call: 'CacheSaveItem', args: [1, ''], refuses: 'empty TOML' },

  { call: 'CacheListLocs', args: ['', -1, 600], sends: ['GET', `${C}/locs?page=1&per=200`] },
  { call: 'CacheGetLoc', args: [3], sends: ['GET', `${C}/locs/3`], result: (r) => assert.deepEqual(r.fields.modelIds, [13, 14]) },
  { call: 'CacheGetLoc', args: [-2], refuses: 'invalid id -2' },
  { call: 'CacheSaveLoc', args: [3, 'name = "Gate"'], sends: ['PUT', `${C}/locs/3`, { toml: 'name = "Gate"' }] },
  { call: 'CacheSaveLoc', args: [3, ''], refuses: 'empty TOML' },
  { call: 'CacheListSeqs', args: ['walk', 2, 10], sends: ['GET', `${C}/seqs?page=2&per=10&search=walk`] },
  { call: 'CacheGetSeq', args: [808], sends: ['GET', `${C}/seqs/808`] },
  { call: 'CacheGetSeq', args: [-1], refuses: 'invalid id -1' },
  { call: 'CacheSaveSeq', args: [819, 'name = "Run"'], sends: ['PUT', `${C}/seqs/819`, { toml: 'name = "Run"' }] },
  // The id is checked before the text.
  { call: 'CacheSaveSeq', args: [-1, ''], refuses: 'invalid id -1' },
  { call: 'CacheFetchAnimArchive', args: [0], sends: ['GET', `${C}/anim-frames/0`],
    result: (r) => assert.equal(JSON.parse(r).frames[0].transforms, 3) },
  { call: 'CacheFetchAnimArchive', args: [-1], refuses: 'invalid archive -1' },
  { call: 'CacheSeqUsedBy', args: [808], sends: ['GET', `${C}/seq-usedby/808`],
    result: (r) => assert.deepEqual(JSON.parse(r).npcs, [1]) },
  { call: 'CacheSeqUsedBy', args: [-3], refuses: 'invalid seq -3' },

  { call: 'CacheListInterfaces', args: ['', '', '', false, 0, 0], sends: ['GET', `${C}/interfaces?page=1&per=200`] },
  { call: 'CacheListInterfaces', args: ['lo go', '0', '5', true, 2, 50],
    sends: ['GET', `${C}/interfaces?page=2&parent=0&per=50&search=lo+go&top_level=1&type=5`] },
  { call: 'CacheGetInterface', args: [1], sends: ['GET', `${C}/interfaces/1`],
    result: (r) => assert.deepEqual([r.def.label, JSON.parse(r.json).type], ['Welcome text', 4]) },
  // No local id check: the services answer for -1.
  { call: 'CacheGetInterface', args: [-1], sends: ['GET', `${C}/interfaces/-1`], error: 'interface -1 not found' },
  { call: 'CacheSaveInterface', args: [2, '{"label":"Logo","type":5}'],
    sends: ['PUT', `${C}/interfaces/2`, { json: '{"label":"Logo","type":5}' }], result: (r) => assert.equal(r.fields.label, 'Logo') },
  { call: 'CacheSaveInterface', args: [2, ''], refuses: 'empty json' },
  { call: 'CacheSaveInterface', args: [-1, '{}'], sends: ['PUT', `${C}/interfaces/-1`, { json: '{}' }], error: 'invalid id' },
  { call: 'CacheListModels', args: ['door', 0, 0], sends: ['GET', `${C}/models?page=1&per=200&search=door`],
    result: (r) => assert.deepEqual(r.items.map((m) => m.id), [13, 14]) },
  { call: 'CacheGetModel', args: [12], sends: ['GET', `${C}/models/12`],
    result: (r) => assert.deepEqual(r, { id: 12, size: 6, trailer: null }) },
  { call: 'CacheGetModel', args: [-1], sends: ['GET', `${C}/models/-1`], error: 'model not found' },
  { call: 'CacheFetchModelRawBase64', args: [12], sends: ['GET', `${C}/models/12.dat`],
    result: (r) => assert.equal(r, 'AAEC/f7/') },
  { call: 'CacheFetchModelRawBase64', args: [-1], refuses: 'invalid id -1' },
  { call: 'CacheListTextures', args: ['', 0, 999], sends: ['GET', `${C}/textures?page=0&per=999&search=`] },
  { call: 'CacheFetchMediaSpritePng', args: ['logo'], sends: ['GET', `${C}/media-sprites/logo`],
    result: (r) => assert.match(r, /^data:image\/png;base64,iVBORw0KGgo/) },
  { call: 'CacheFetchMediaSpritePng', args: ['..'], refuses: 'invalid sprite name' },
  { call: 'CacheFetchMediaSpritePng', args: ['...'], sends: ['GET', `${C}/media-sprites/%2E%2E%2E`], error: 'sprite not found' },
  { call: 'CacheFetchMediaSpritePng', args: ['a/b c?d'], sends: ['GET', `${C}/media-sprites/a%2Fb%20c%3Fd`],
    error: 'sprite not found' },
  { call: 'CacheFetchMediaSpritePng', args: [''], refuses: 'empty sprite name' },

  { call: 'CacheGetVcsLog', args: ['', 0, ''], sends: ['GET', `${C}/vcs/log?limit=30`],
    result: (r) => assert.deepEqual([r.entries.length, r.has_more, r.entries.at(-1).subject.startsWith('initial:')],
      [7, false, true]) },
  { call: 'CacheGetVcsLog', args: ['', 50, ''], sends: ['GET', `${C}/vcs/log?limit=50`] },
  { call: 'CacheGetVcsLog', args: ['items/4151.toml', 51, 'abc'],
    sends: ['GET', `${C}/vcs/log?cursor=abc&limit=30&path=items%2F4151.toml`], result: (r) => assert.deepEqual([r.entries, r.has_more], [[], false]) },
  { call: 'CacheRevertFile', args: ['', ''], sends: ['POST', `${C}/vcs/revert`, { sha: '', path: '' }],
    result: (r) => assert.deepEqual([r.ok, r.error], [false, 'unknown commit']) },
  { call: 'CacheDeployPreview', args: ['', []], sends: ['POST', `${C}/deploy/preview`, { type: 'npc', ids: [] }],
    result: (r) => assert.deepEqual([r.safe_to_publish, r.pending_edits, 'error' in r], [true, 0, false]) },
  { call: 'CacheDeployPreview', args: ['loc', [3]], sends: ['POST', `${C}/deploy/preview`, { type: 'loc', ids: [3] }],
    result: (r) => assert.deepEqual([r.pending_edits, r.changed_ids, Object.keys(r.gates).length, r.plan_token.length > 0],
      [1, [3], 4, true]) },
  { call: 'CacheDeployPublish', args: ['loc', []], refuses: 'no ids to publish' },
  { call: 'CacheDeployPublishPlan', args: ['interface', [2], ''], refuses: 'verified publish plan is required' },
  { call: 'CacheDeployPublishPlan', args: ['interface', [], 'plan_x'], refuses: 'verified publish plan is required' },
  { call: 'CacheDeployPublishPlan', args: ['', [3], 'plan_stale'],
    sends: ['POST', `${C}/deploy/publish`, { type: 'npc', ids: [3], confirm: true, plan_token: 'plan_stale' }],
    error: 'unknown plan token' },
  { call: 'CacheDeployPublish', args: ['loc', [3]], sends: ['POST', `${C}/deploy/publish`, { type: 'loc', ids: [3], confirm: true }],
    result: (r) => assert.deepEqual([r.published, r.refused], [true, false]) },

  { call: 'CacheListReferenceObjects', args: ['', 0, 0], sends: ['GET', `${C}/reference/objects?page=1&per=200&search=`],
    result: (r) => assert.deepEqual([r.total, r.fetched_at, r.config_sha256.length], [3, '2026-01-01T00:00:00Z', 64]) },
  { call: 'CacheGetReferenceObject', args: [101], sends: ['GET', `${C}/reference/objects/101`],
    result: (r) => assert.deepEqual(r.fields.modelIds, [502]) },
  { call: 'CacheGetReferenceObject', args: [131070], refuses: 'invalid object id' },
  { call: 'CacheGetReferenceObject', args: [-1], refuses: 'invalid object id' },
  { call: 'CacheRefreshReferenceObjects', args: [], sends: ['POST', `${C}/reference/refresh`, {}],
    result: (r) => assert.notEqual(r.fetched_at, '2026-01-01T00:00:00Z') },
  { call: 'CacheGetReferenceModel', args: [131069], sends: ['GET', `${C}/reference/models/131069`],
    result: (r) => assert.deepEqual([r.vertexCount, r.triangleIndices, r.vertexSkin], [3, [0, 1, 2], []]) },
  { call: 'CacheGetReferenceModel', args: [131070], refuses: 'invalid model id' },
  { call: 'CachePreviewModelImport', args: [101, 502, 'new', -1],
    sends: ['POST', `${C}/model-imports/preview`, { source_object_id: 101, source_model_id: 502, mode: 'new' }],
    result: (r) => assert.deepEqual([r.safe_to_publish, r.target_model_id, r.existing_mesh, r.mesh.id], [true, 15, null, 15]) },
  { call: 'CachePreviewModelImport', args: [101, 502, 'replace', 12],
    sends: ['POST', `${C}/model-imports/preview`, { source_object_id: 101, source_model_id: 502, mode: 'replace', target_model_id: 12 }],
    result: (r) => assert.equal(r.existing_mesh.id, 12) },
  { call: 'CachePreviewModelImport', args: [-1, 502, 'new', -1], refuses: 'invalid model import selection' },
  { call: 'CachePreviewModelImport', args: [101, 131070, 'new', -1], refuses: 'invalid model import selection' },
  { call: 'CachePreviewModelImport', args: [101, 502, 'Replace', 12], refuses: 'invalid model import selection' },
  { call: 'CachePreviewModelImport', args: [101, 502, 'replace', 131070], refuses: 'invalid replacement model id' },
  { call: 'CachePreviewModelImport', args: [101, 502, 'replace', -1], refuses: 'invalid replacement model id' },
  { call: 'CachePublishModelImport', args: [''], refuses: 'preview the model import first' },
  { call: 'CachePublishModelImport', args: ['plan_nope'],
    sends: ['POST', `${C}/model-imports/publish`, { plan_token: 'plan_nope', confirm: true }], error: 'unknown plan token' },

  { call: 'GetPlayerAvatar', args: ['DemoStaff', ''], sends: ['GET', '/api/player/DemoStaff/avatar?type=both'],
    result: (r) => assert.deepEqual([r.username, r.full.modelIds, r.full.parts[0].slot, 'retextureOriginal' in r.head],
      ['DemoStaff', [4, 5, 7], 0, false]) },
  { call: 'GetPlayerAvatar', args: ['DemoStaff', 'head'], sends: ['GET', '/api/player/DemoStaff/avatar?type=head'],
    result: (r) => assert.deepEqual(['full' in r, r.head.modelIds], [false, [7]]) },
  { call: 'GetPlayerAvatar', args: ['DemoStaff', 'head&x=1'], sends: ['GET', '/api/player/DemoStaff/avatar?type=head%26x%3D1'],
    error: 'invalid type' },
  { call: 'GetPlayerAvatar', args: ['..', 'full'], refuses: 'invalid username' },
  { call: 'GetPlayerAvatar', args: ['', 'full'], refuses: 'invalid username' },
  { call: 'GetPlayerAvatar', args: ['Demo Staff/x', 'full'], sends: ['GET', '/api/player/Demo%20Staff%2Fx/avatar?type=full'],
    error: 'player not found' },
];

// The methods that need no sign-in.
const WITHOUT_SIGN_IN = new Set(['CacheGetActiveSource', 'CacheItemIconURL', 'CacheGetStats', 'GetPlayerAvatar']);

async function loginTraffic(home, login) {
  await emulatorControl('POST', 'reset');
  await runRows(home, login, []);
  return (await requestsOf(home)).length;
}

describe('studio catalogue conformance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends exactly the request of every row, and nothing for a local refusal', async (t) => {
    const home = await makeHome(t);
    const skip = await loginTraffic(home, STAFF);
    await emulatorControl('POST', 'reset');
    const answers = await runRows(home, STAFF, ROUTES);
    assert.deepEqual(answers.map((a) => a.method), ROUTES.map((row) => row.call));

    const sent = recorded((await requestsOf(home)).slice(skip));
    assert.deepEqual(sent, ROUTES.flatMap(sentOf), 'requests in call order');
    ROUTES.forEach((row, i) => {
      const answer = answers[i];
      const name = `${row.call}(${JSON.stringify(row.args).slice(1, -1)})`;
      if (row.refuses !== undefined || row.error !== undefined) {
        assert.equal(answer.error, row.refuses ?? row.error, name);
      } else {
        assert.equal(answer.error, undefined, name);
        row.result?.(answer.result);
      }
    });
  });

  it('refuses every signed-in method without a sign-in and sends nothing', async (t) => {
    const home = await makeHome(t);
    const rows = ROUTES.filter((row, i) => !WITHOUT_SIGN_IN.has(row.call)
      && ROUTES.findIndex((other) => other.call === row.call) === i);
    const stats = { call: 'CacheGetStats', args: [] };
    const answers = await runRows(home, null, [...rows, stats]);
    assert.equal(new Set(ROUTES.map((row) => row.call)).size, 34, 'every catalogue method has a row');
    assert.equal(rows.length, 30);
    rows.forEach((row, i) => assert.equal(answers[i].error, 'not signed in', row.call));
    assert.deepEqual(answers.at(-1).result, {
      source: { id: 'vorn-live', name: 'VORN/Talvo live cache', url: 'https://api.talvo.test/data/cache', is_default: true },
      item_count: 0, npc_count: 0, loc_count: 0, seq_count: 0, sprite_count: 0, interface_count: 0,
      error: 'not signed in',
    });
    assert.equal((await emulatorControl('GET', 'requests')).length, 0);
  });

  it('counts -1 for a collection that fails and reads leniently only where it should', async (t) => {
    const home = await makeHome(t);
    const odd = { id: 7, toml: 'x = 1', fields: 'not an object' };
    await emulatorControl('POST', 'faults', [
      { method: 'GET', path: `${C}/items?per=1`, status: 503, body: { error: 'down' } },
      { method: 'GET', path: `${C}/seqs?per=1`, status: 500, body: 'not json' },
      { method: 'GET', path: `${C}/items/7`, status: 200, body: odd },
      { method: 'GET', path: `${C}/locs/7`, status: 200, body: odd },
      { method: 'GET', path: `${C}/reference/objects/7`, status: 200, body: odd },
      { method: 'PUT', path: `${C}/interfaces/7`, status: 200, body: { id: 7, fields: [1] } },
      { method: 'GET', path: '/api/player/x/avatar', status: 200, body: '[1]' },
    ]);
    const answers = await runRows(home, STAFF, [
      { call: 'CacheGetStats', args: [] }, { call: 'CacheGetItem', args: [7] }, { call: 'CacheGetLoc', args: [7] },
      { call: 'CacheGetReferenceObject', args: [7] }, { call: 'CacheSaveInterface', args: [7, '{}'] },
      { call: 'GetPlayerAvatar', args: ['x', ''] },
    ]);
    const [stats, item, loc, reference, savedInterface, avatar] = answers;
    assert.deepEqual([stats.result.item_count, stats.result.npc_count, stats.result.seq_count, 'error' in stats.result],
      [-1, 3, -1, false]);
    assert.deepEqual([item.result.fields, loc.result.fields, item.result.toml], [{}, {}, 'x = 1']);
    assert.equal(reference.error, 'json: "fields" has the wrong type');
    assert.equal(savedInterface.error, 'json: "fields" has the wrong type');
    assert.equal(avatar.error, 'avatar parse error: json: expected an object, got array');
  });

  it('publishes what a preview planned, and the services refuse a player', async (t) => {
    const home = await makeHome(t);
    const [, preview] = await runRows(home, STAFF, [{ call: 'CacheSaveLoc', args: [1, 'name = "Big crate"'] },
      { call: 'CacheDeployPreview', args: ['loc', [1]] }]);
    const [, stale] = await runRows(home, STAFF, [{ call: 'CacheSaveLoc', args: [1, 'name = "Bigger crate"'] },
      { call: 'CacheDeployPublishPlan', args: ['loc', [1], preview.result.plan_token] }]);
    assert.equal(stale.error, 'drafts changed since the preview; preview again');
    const [fresh] = await runRows(home, STAFF, [{ call: 'CacheDeployPreview', args: ['loc', [1]] }]);
    const [published] = await runRows(home, STAFF, [{ call: 'CacheDeployPublishPlan', args: ['loc', [1], fresh.result.plan_token] }]);
    assert.equal(published.result.published, true);

    const [imported] = await runRows(home, STAFF, [{ call: 'CachePreviewModelImport', args: [100, 501, 'new', -1] }]);
    const [done] = await runRows(home, STAFF, [{ call: 'CachePublishModelImport', args: [imported.result.plan_token] }]);
    assert.deepEqual([done.result.published, done.result.target_model_id, done.result.source_model_id], [true, 15, 501]);

    const [refused] = await runRows(home, PLAYER, [{ call: 'CacheListItems', args: ['', 1, 1] }]);
    assert.equal(refused.error, 'forbidden');
  });
});
