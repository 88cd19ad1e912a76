// NPC definition editing through talvo-invoke against the emulator: each row of
// ROUTES is one call and either the one request it must send (method, path with
// query, JSON body) exactly as the emulator recorded it, or the local refusal that
// sends nothing. Then the edit cycle with its revisions, and a definition full of
// nulls that must reach the services and come back unchanged.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { npcToml, parseNpcToml } from '../../tools/emulator/lib/npc-drafts.mjs';
import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { recorded, requestsOf, runRows, sentOf } from '../support/studio-table.mjs';

const STAFF = ['staff@talvo.test', 'staff-demo-pass', '', false];
const N = '/api/launcher/admin/cache/npcs';

// Every key set, nulls where a value may be unset: an empty slot among the actions,
// no turn set, no morph, unset scales.
const NULLS = {
  identity: { name: 'Guard', description: null, size: 1, combatLevel: null },
  models: { body: [101, 102], chatHead: [] },
  animations: { standing: 808, walking: null, turns: null },
  actions: [null, 'Talk-to', null],
  appearance: { recolors: [{ from: 6798, to: 8741 }], widthScale: null, heightScale: null, renderPriority: false,
    lightModifier: null, shadowModifierRaw: null, headIcon: null },
  behavior: { drawMapDot: true, interactable: true, rotation: null },
  morph: null,
};
const UNSET = { identity: null, models: null, animations: null, actions: null, appearance: null, behavior: null,
  morph: null };
const TOML = 'identity.name = "Bull"\nidentity.size = 2\nmodels.body = [103]\nactions = [null, null, "Milk"]\n';
// What the services store for TOML: their own canonical text of it.
const STORED = npcToml(parseNpcToml(TOML));

// { call, args, sends: [method, path, body?] | refuses: text, result?: check, error?: text }
const ROUTES = [
  { call: 'CacheListNpcs', args: ['', 0, 0], sends: ['GET', `${N}?page=1&per=200&search=`],
    result: (r) => assert.deepEqual([r.total, r.items[2]], [3, { id: 3, name: 'Banker', draft_status: 'live' }]) },
  { call: 'CacheListNpcs', args: ['a b&c', 2, 501], sends: ['GET', `${N}?page=2&per=200&search=a+b%26c`],
    result: (r) => assert.deepEqual([r.total, r.page, r.items], [0, 2, []]) },
  { call: 'CacheGetNpc', args: [1], sends: ['GET', `${N}/1`],
    result: (r) => assert.deepEqual([r.status, r.draft, r.definition.morph, r.definition.actions, r.fields.modelIds,
      r.revision.length > 0, 'vcs_sha' in r], ['live', null, null, [null, 'Talk-to', null, 'Attack', null], [101, 102],
      true, false]) },
  { call: 'CacheGetNpc', args: [3], sends: ['GET', `${N}/3`],
    result: (r) => assert.deepEqual(r.definition.morph, { varbit: null, varp: 412, children: [null, 3] }) },
  { call: 'CacheGetNpc', args: [-5], refuses: 'invalid id -5' },
  { call: 'CacheGetNpc', args: [77], sends: ['GET', `${N}/77`], error: 'npc 77 not found' },
  { call: 'CacheGetNpcSchema', args: [], sends: ['GET', `${N}/schema`],
    result: (r) => assert.equal(r.schema, 'talvo.npc-draft.v1') },
  { call: 'CacheGetNpcStaging', args: [], sends: ['GET', `${N}/staging`],
    result: (r) => assert.deepEqual([r.ok, r.count, r.items, r.liveArchiveSha256.length], [true, 0, [], 64]) },
  { call: 'CacheValidateNpc', args: [2, NULLS], sends: ['POST', `${N}/2/validate`, { definition: NULLS }],
    result: (r) => assert.deepEqual([r.ok, r.definition, r.changedFields.includes('morph'), r.encodedSize > 0],
      [true, NULLS, false, true]) },
  // The definition travels as its record: unknown keys stay home, missing ones go as null.
  { call: 'CacheValidateNpc', args: [2, { identity: { name: 'Calf', colour: 'brown' }, extra: 1 }],
    sends: ['POST', `${N}/2/validate`, { definition: { ...UNSET,
      identity: { name: 'Calf', description: null, size: null, combatLevel: null } } }],
    result: (r) => assert.deepEqual([r.ok, r.issues.map((i) => i.path)], [false, ['actions', 'models.body']]) },
  // No local id check: the services answer for -5.
  { call: 'CacheValidateNpc', args: [-5, NULLS], sends: ['POST', `${N}/-5/validate`, { definition: NULLS }],
    error: 'invalid id' },
  { call: 'CacheValidateNpc', args: [2, { actions: [null, 3] }], refuses: 'definition: json: "actions" has the wrong type' },
  { call: 'CacheValidateNpc', args: [2, null], refuses: 'definition: json: expected an object, got null' },
  { call: 'CacheValidateNpcToml', args: [2, TOML], sends: ['POST', `${N}/2/validate`, { toml: TOML }],
    result: (r) => assert.deepEqual([r.definition.identity.name, r.definition.actions, r.definition.morph],
      ['Bull', [null, null, 'Milk'], null]) },
  { call: 'CacheValidateNpcToml', args: [2, ''], sends: ['POST', `${N}/2/validate`, { toml: '' }], error: 'missing field toml' },
  { call: 'CacheSaveNpcDefinition', args: [1, NULLS, 'r-stale'],
    sends: ['PUT', `${N}/1`, { definition: NULLS, expected_revision: 'r-stale' }],
    error: /^revision conflict: npc 1 is at live-[0-9a-f]{12}, not r-stale$/ },
  { call: 'CacheSaveNpcDefinition', args: [1, { morph: 'none' }, 'r1'], refuses: 'definition: json: "morph" has the wrong type' },
  { call: 'CacheSaveNpcToml', args: [2, TOML, ''], sends: ['PUT', `${N}/2`, { toml: TOML, expected_revision: '' }],
    error: /^revision conflict: npc 2 is at live-[0-9a-f]{12}, not \(none\)$/ },
  { call: 'CacheResetNpc', args: [1, 'r-stale'], sends: ['DELETE', `${N}/1/staging`, { expected_revision: 'r-stale' }],
    error: 'npc 1 has no draft' },
  { call: 'CacheResetNpc', args: [-1, ''], sends: ['DELETE', `${N}/-1/staging`, { expected_revision: '' }],
    error: 'invalid id' },
  // The plain save has no revision guard and answers a save result cut from the
  // detail: the stored text's size, the draft revision as its digest.
  { call: 'CacheSaveNpc', args: [2, TOML], sends: ['PUT', `${N}/2`, { toml: TOML }],
    result: (r) => assert.deepEqual([r.id, r.size, /^r\d+$/.test(r.sha256), r.fields.name, Object.keys(r).sort()],
      [2, Buffer.byteLength(STORED), true, 'Bull', ['fields', 'id', 'sha256', 'size']]) },
  // A failed plain save rejects: an empty result would read as a save that worked.
  { call: 'CacheSaveNpc', args: [99, TOML], sends: ['PUT', `${N}/99`, { toml: TOML }], error: 'npc 99 not found' },
  { call: 'CacheSaveNpc', args: [2, ''], sends: ['PUT', `${N}/2`, { toml: '' }], error: 'missing field toml' },
];

async function requestsSince(home, skip) {
  return (await requestsOf(home)).slice(skip);
}

async function loginTraffic(home) {
  await emulatorControl('POST', 'reset');
  await runRows(home, STAFF, []);
  const count = (await requestsOf(home)).length;
  await emulatorControl('POST', 'reset');
  return count;
}

describe('studio NPC editing conformance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends exactly the request of every row, and nothing for a local refusal', async (t) => {
    const home = await makeHome(t);
    const skip = await loginTraffic(home);
    const answers = await runRows(home, STAFF, ROUTES);
    assert.deepEqual(answers.map((a) => a.method), ROUTES.map((row) => row.call));
    assert.deepEqual(recorded(await requestsSince(home, skip)), ROUTES.flatMap(sentOf), 'requests in call order');
    ROUTES.forEach((row, i) => {
      const answer = answers[i];
      const name = `${row.call}(${JSON.stringify(row.args).slice(1, -1)})`;
      const expected = row.refuses ?? row.error;
      if (expected instanceof RegExp) assert.match(answer.error ?? '', expected, name);
      else if (expected !== undefined) assert.equal(answer.error, expected, name);
      else {
        assert.equal(answer.error, undefined, name);
        row.result?.(answer.result);
      }
    });
    assert.equal(new Set(ROUTES.map((row) => row.call)).size, 10, 'every NPC method has a row');
  });

  it('checks the sign-in only for list and read; the others reach the services without a token', async (t) => {
    const home = await makeHome(t);
    const rows = [
      { call: 'CacheListNpcs', args: ['', 1, 1] }, { call: 'CacheGetNpc', args: [1] },
      { call: 'CacheGetNpcSchema', args: [] }, { call: 'CacheGetNpcStaging', args: [] },
      { call: 'CacheValidateNpc', args: [1, NULLS] }, { call: 'CacheValidateNpcToml', args: [1, TOML] },
      { call: 'CacheSaveNpcDefinition', args: [1, NULLS, 'r1'] }, { call: 'CacheSaveNpcToml', args: [1, TOML, 'r1'] },
      { call: 'CacheResetNpc', args: [1, 'r1'] }, { call: 'CacheSaveNpc', args: [1, TOML] },
    ];
    const answers = await runRows(home, null, rows);
    assert.deepEqual(answers.map((a) => a.error), [...Array(2).fill('not signed in'), ...Array(8).fill('unauthorized')]);
    const sent = await emulatorControl('GET', 'requests');
    assert.deepEqual(sent.map((r) => [r.method, r.path]), [['GET', `${N}/schema`], ['GET', `${N}/staging`],
      ['POST', `${N}/1/validate`], ['POST', `${N}/1/validate`], ['PUT', `${N}/1`], ['PUT', `${N}/1`],
      ['DELETE', `${N}/1/staging`], ['PUT', `${N}/1`]]);
  });

  it('keeps every null of a definition on its way to the services and back', async (t) => {
    const home = await makeHome(t);
    const skip = await loginTraffic(home);
    const [read] = await runRows(home, STAFF, [{ call: 'CacheGetNpc', args: [1] }]);
    const turning = { ...NULLS, animations: { ...NULLS.animations,
      turns: { half: null, clockwise: 820, anticlockwise: null } } };
    const [saved, reread, again] = await runRows(home, STAFF, [
      { call: 'CacheSaveNpcDefinition', args: [1, NULLS, read.result.revision] },
      { call: 'CacheGetNpc', args: [1] },
      { call: 'CacheValidateNpc', args: [1, turning] },
    ]);
    assert.equal(saved.error, undefined);
    const put = (await requestsSince(home, skip)).find((r) => r.method === 'PUT');
    assert.deepEqual(JSON.parse(put.body), { definition: NULLS, expected_revision: read.result.revision });
    assert.match(put.body, /"morph":null/);
    assert.match(put.body, /"actions":\[null,"Talk-to",null\]/);
    assert.deepEqual([saved.result.definition, reread.result.definition, again.result.definition],
      [NULLS, NULLS, turning]);
    assert.deepEqual(saved.result.changedFields, ['identity.combatLevel', 'animations.walking', 'appearance.recolors', 'actions']);
  });

  it('runs the edit cycle with revisions: a stale save is refused and changes nothing', async (t) => {
    const home = await makeHome(t);
    const [read] = await runRows(home, STAFF, [{ call: 'CacheGetNpc', args: [2] }]);
    const renamed = { ...read.result.definition, identity: { ...read.result.definition.identity, name: 'Bull' } };
    const [saved] = await runRows(home, STAFF, [{ call: 'CacheSaveNpcDefinition', args: [2, renamed, read.result.revision] }]);
    assert.deepEqual([saved.result.status, saved.result.draft.revision, saved.result.vcs_sha.length],
      ['staged', saved.result.revision, 40]);
    const [stale, staleReset, staging, list] = await runRows(home, STAFF, [
      { call: 'CacheSaveNpcToml', args: [2, TOML, read.result.revision] },
      { call: 'CacheResetNpc', args: [2, read.result.revision] },
      { call: 'CacheGetNpcStaging', args: [] },
      { call: 'CacheListNpcs', args: ['bull', 1, 10] },
    ]);
    assert.match(stale.error, /^revision conflict: npc 2 is at r\d+, not live-/);
    assert.match(staleReset.error, /^revision conflict/);
    assert.deepEqual([staging.result.count, staging.result.items[0].id, staging.result.items[0].changedFields],
      [1, 2, ['identity.name']]);
    assert.deepEqual(list.result.items, [{ id: 2, name: 'Bull', draft_status: 'staged', draft_revision: saved.result.revision }]);
    const [reset, after] = await runRows(home, STAFF, [{ call: 'CacheResetNpc', args: [2, saved.result.revision] },
      { call: 'CacheGetNpcStaging', args: [] }]);
    assert.deepEqual([reset.result.status, reset.result.definition.identity.name, after.result.count], ['live', 'Cow', 0]);
  });

  it('rejects a plain save that fails on the way, and an answer of the wrong shape', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'faults', [
      { method: 'PUT', path: `${N}/2`, status: 503, body: { error: 'store offline' } },
      { method: 'PUT', path: `${N}/2`, status: 200, body: { id: 2, toml: 7 } },
      { method: 'GET', path: `${N}/schema`, status: 200, body: '[1]' },
    ]);
    const answers = await runRows(home, STAFF, [{ call: 'CacheSaveNpc', args: [2, TOML] },
      { call: 'CacheSaveNpc', args: [2, TOML] }, { call: 'CacheGetNpcSchema', args: [] }]);
    assert.deepEqual(answers.map((a) => [a.error, a.result]), [
      ['store offline', undefined], ['json: "toml" has the wrong type', undefined],
      ['json: expected an object, got array', undefined]]);
  });
});
