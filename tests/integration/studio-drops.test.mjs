// The NPC drop and placement methods through talvo-invoke against the emulator:
// each row of the tables is one call and either the one request it must send
// (method, path with query, JSON body) exactly as the emulator recorded it, or the
// local refusal that sends nothing.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { recorded, runRows, sentOf } from '../support/studio-table.mjs';

const STAFF = ['staff@talvo.test', 'staff-demo-pass', '', false];
const D = '/api/launcher/admin/npc-drops';
const P = '/api/launcher/admin/npc-placements';
const TABLE = { owner_id: 3, npc_name_snapshot: 'Hill_Giant', weighted_roll_max: 1300, rules: [] };
const SPAWN = { npc_id: 4, x: 3201, y: 3202, plane: 0, walk_type: 2, bounds_enabled: false, description: 'Guard' };

// Rows need the live revisions, which the emulator derives from its data.
function dropRows(rev) {
  return [
    { call: 'NpcDropList', args: ['', 0, 0, 'monsters'], sends: ['GET', `${D}?page=1&per=100&type=npc`],
      result: (r) => assert.deepEqual([r.total, r.summary.npc_table_count, r.source_revision], [3, 3, rev]) },
    { call: 'NpcDropList', args: ['gob lin', 2, 250, 'system'], sends: ['GET', `${D}?page=2&per=250&search=gob+lin&type=system`] },
    { call: 'NpcDropList', args: ['', -1, 251, 'all'], sends: ['GET', `${D}?page=1&per=100&type=all`],
      result: (r) => assert.deepEqual(r.items.map((i) => i.owner_id), [1, 2, 3, 9001]) },
    { call: 'NpcDropGet', args: [1, ''], sends: ['GET', `${D}/1`],
      result: (r) => assert.deepEqual([r.table.owner_name, r.table.rules[0].item_name, r.source_revision], ['Man', 'Bones', rev]) },
    { call: 'NpcDropGet', args: [2, rev], sends: ['GET', `${D}/2?revision=${rev}`] },
    { call: 'NpcDropGet', args: [-5, ''], sends: ['GET', `${D}/-5`], error: 'no drop table for -5' },
    // The owner is a number: a text that would walk the path never becomes a request.
    { call: 'NpcDropGet', args: ['1/../../history', ''], refuses: 'NpcDropGet: argument 1: expected an integer, got a string' },
    { call: 'NpcDropGet', args: [1, 'a b&c'], sends: ['GET', `${D}/1?revision=a+b%26c`], error: 'invalid revision' },
    { call: 'NpcDropHistory', args: [1, true, 0], sends: ['GET', `${D}/history?limit=50`] },
    { call: 'NpcDropHistory', args: [1, false, 200], sends: ['GET', `${D}/history?limit=200&owner_id=1`] },
    { call: 'NpcDropHistory', args: [3, false, 201], sends: ['GET', `${D}/history?limit=50&owner_id=3`],
      result: (r) => assert.deepEqual(r.items.map((i) => [i.new_revision, i.owner_id, i.action]), [[rev, null, 'import']]) },
    { call: 'NpcDropPreview', args: ['upsert', TABLE, rev],
      sends: ['POST', `${D}/preview`, { operation: 'upsert', expected_revision: rev, table: TABLE }],
      result: (r) => assert.deepEqual([r.safe_to_publish, r.plan_token.length > 0], [true, true]) },
    { call: 'NpcDropPreview', args: ['delete', { owner_id: 3 }, ''],
      sends: ['POST', `${D}/preview`, { operation: 'delete', expected_revision: '', table: { owner_id: 3 } }],
      error: 'invalid expected_revision' },
    { call: 'NpcDropRollbackPreview', args: [rev, rev, 1, false],
      sends: ['POST', `${D}/rollback/preview`, { expected_revision: rev, source_revision: rev, owner_id: 1 }],
      result: (r) => assert.equal(r.gates.find((g) => g.name === 'changes_something').passed, false) },
    { call: 'NpcDropRollbackPreview', args: [rev, rev, 1, true],
      sends: ['POST', `${D}/rollback/preview`, { expected_revision: rev, source_revision: rev }] },
    { call: 'NpcDropPublish', args: ['', false], sends: ['POST', `${D}/publish`, { plan_token: '', confirm: false }],
      error: 'confirm the publication' },
    { call: 'NpcDropPublish', args: ['drops_gone', true], sends: ['POST', `${D}/publish`, { plan_token: 'drops_gone', confirm: true }],
      error: 'unknown plan token' },
  ];
}

function placementRows(rev, terrain) {
  const tile = (region, plane) => `${P}/underlay/${plane}/${region}.png?revision=${terrain}`;
  const refused = 'invalid map region, plane or revision';
  return [
    { call: 'NpcPlacementUnderlay', args: [], sends: ['GET', `${P}/underlay`],
      result: (r) => assert.deepEqual([r.revision, r.regions.includes(12850)], [terrain, true]) },
    { call: 'NpcPlacementUnderlayTile', args: [12850, 0, terrain], sends: ['GET', tile(12850, 0)],
      result: (r) => assert.match(r, /^data:image\/png;base64,iVBORw0KGgo/) },
    { call: 'NpcPlacementUnderlayTile', args: [12850, 3, terrain], sends: ['GET', tile(12850, 3)] },
    { call: 'NpcPlacementUnderlayTile', args: [65535, 0, terrain], sends: ['GET', tile(65535, 0)], error: 'no terrain in this region' },
    { call: 'NpcPlacementUnderlayTile', args: [65536, 0, terrain], refuses: refused },
    { call: 'NpcPlacementUnderlayTile', args: [-1, 0, terrain], refuses: refused },
    { call: 'NpcPlacementUnderlayTile', args: [12850, 4, terrain], refuses: refused },
    { call: 'NpcPlacementUnderlayTile', args: [12850, -1, terrain], refuses: refused },
    { call: 'NpcPlacementUnderlayTile', args: [12850, 0, terrain.toUpperCase()], refuses: refused },
    { call: 'NpcPlacementUnderlayTile', args: [12850, 0, terrain.slice(1)], refuses: refused },
    { call: 'NpcPlacementUnderlayTile', args: [12850, 0, `${terrain}0`], refuses: refused },
    // The broken region answers a JPEG.
    { call: 'NpcPlacementUnderlayTile', args: [0, 0, terrain], sends: ['GET', tile(0, 0)], error: 'map underlay did not return a PNG' },
    { call: 'NpcPlacementList', args: ['', 0, 0, -1, 'all', 'all', 'all'], sends: ['GET', `${P}?page=1&per=100`],
      result: (r) => assert.deepEqual([r.total, r.summary.fixed_facing, r.source_revision], [4, 1, rev]) },
    { call: 'NpcPlacementList', args: ['guard x', 2, 250, 15, 'fixed', 'primary', 'staged'],
      sends: ['GET', `${P}?draft=staged&movement=fixed&page=2&per=250&plane=15&search=guard+x&source=primary`] },
    { call: 'NpcPlacementList', args: ['', 1, 251, 0, '', 'all', ''], sends: ['GET', `${P}?page=1&per=100&plane=0`],
      result: (r) => assert.equal(r.total, 3) },
    { call: 'NpcPlacementMap', args: [16], sends: ['GET', `${P}/map`], result: (r) => assert.equal(r.points.length, 4) },
    { call: 'NpcPlacementMap', args: [1], sends: ['GET', `${P}/map?plane=1`], result: (r) => assert.equal(r.points.length, 1) },
    { call: 'NpcPlacementMap', args: [-1], sends: ['GET', `${P}/map`] },
    { call: 'NpcPlacementGet', args: ['p-1'], sends: ['GET', `${P}/p-1`],
      result: (r) => assert.deepEqual([r.placement.x, r.placement.editable, r.draft], [3200, true, null]) },
    { call: 'NpcPlacementGet', args: [''], refuses: 'placement key is required' },
    { call: 'NpcPlacementGet', args: ['..'], refuses: 'invalid placement key' },
    { call: 'NpcPlacementGet', args: ['a/b c?'], sends: ['GET', `${P}/a%2Fb%20c%3F`], error: 'unknown placement' },
    { call: 'NpcPlacementValidate', args: [SPAWN, ''], sends: ['POST', `${P}/validate`, { placement: SPAWN }],
      result: (r) => assert.deepEqual(r, { ok: true, issues: [] }) },
    { call: 'NpcPlacementValidate', args: [{ ...SPAWN, x: -1 }, 'p-1'],
      sends: ['POST', `${P}/validate`, { placement: { ...SPAWN, x: -1 }, source_key: 'p-1' }],
      result: (r) => assert.deepEqual([r.ok, r.issues[0].path], [false, 'x']) },
    // A staged deletion carries no placement.
    { call: 'NpcPlacementStage', args: ['delete', 'p-2', null, rev, '', 0],
      sends: ['POST', `${P}/stage`, { operation: 'delete', expected_revision: rev, source_key: 'p-2' }],
      result: (r) => assert.deepEqual([r.ok, r.draft.id, r.draft.operation], [true, 'd-1', 'delete']) },
    { call: 'NpcPlacementStage', args: ['create', '', SPAWN, rev, '', 0],
      sends: ['POST', `${P}/stage`, { operation: 'create', expected_revision: rev, placement: SPAWN }],
      result: (r) => assert.deepEqual([r.draft.id, r.draft.key], ['d-2', 'p-5']) },
    { call: 'NpcPlacementStage', args: ['delete', 'p-2', null, rev, 'd-1', 7],
      sends: ['POST', `${P}/stage`, { operation: 'delete', expected_revision: rev, source_key: 'p-2', draft_id: 'd-1',
        expected_draft_revision: 7 }], error: 'the draft changed; reload it' },
    { call: 'NpcPlacementStaging', args: [], sends: ['GET', `${P}/staging`], result: (r) => assert.equal(r.summary.total, 2) },
    { call: 'NpcPlacementDiscard', args: ['d-1', 1], sends: ['DELETE', `${P}/staging/d-1`, { expected_draft_revision: 1 }] },
    { call: 'NpcPlacementDiscard', args: ['', 0], refuses: 'invalid draft id' },
    { call: 'NpcPlacementDiscard', args: ['..', 0], refuses: 'invalid draft id' },
    { call: 'NpcPlacementDiscard', args: ['d 2/x', 3], sends: ['DELETE', `${P}/staging/d%202%2Fx`, { expected_draft_revision: 3 }],
      error: 'unknown draft' },
    { call: 'NpcPlacementPreview', args: [[]], sends: ['POST', `${P}/preview`, { draft_ids: [] }], error: 'unknown or no drafts' },
    { call: 'NpcPlacementPreview', args: [['d-2']], sends: ['POST', `${P}/preview`, { draft_ids: ['d-2'] }],
      result: (r) => assert.deepEqual([r.safe_to_publish, r.before_count, r.after_count], [true, 4, 5]) },
    { call: 'NpcPlacementPublish', args: ['plan_gone', true], sends: ['POST', `${P}/publish`, { plan_token: 'plan_gone', confirm: true }],
      error: 'unknown plan token' },
  ];
}

// Reads that refuse without a sign-in; the draft operations go out as they are.
const SIGNED_IN_ONLY = ['NpcDropList', 'NpcDropGet', 'NpcDropHistory', 'NpcDropPreview', 'NpcDropRollbackPreview',
  'NpcDropPublish', 'NpcPlacementUnderlay', 'NpcPlacementUnderlayTile', 'NpcPlacementList', 'NpcPlacementMap',
  'NpcPlacementGet'];

function checkAnswers(rows, answers) {
  assert.deepEqual(answers.map((a) => a.method), rows.map((row) => row.call));
  rows.forEach((row, i) => {
    const name = `${row.call}(${JSON.stringify(row.args).slice(1, -1)})`;
    if (row.refuses !== undefined || row.error !== undefined) {
      assert.equal(answers[i].error, row.refuses ?? row.error, name);
    } else {
      assert.equal(answers[i].error, undefined, name);
      row.result?.(answers[i].result);
    }
  });
}

async function conformance(t, rowsOf) {
  const home = await makeHome(t);
  const [list, underlay, placements] = await runRows(home, STAFF, [{ call: 'NpcDropList', args: ['', 1, 1, 'npc'] },
    { call: 'NpcPlacementUnderlay', args: [] }, { call: 'NpcPlacementList', args: ['', 1, 1, -1, '', '', ''] }]);
  const rows = rowsOf({ drops: list.result.source_revision, placements: placements.result.source_revision,
    terrain: underlay.result.revision });
  const before = (await emulatorControl('GET', 'requests')).length;
  const answers = await runRows(home, STAFF, rows);
  // The sign-in's own requests come first.
  const sent = recorded((await emulatorControl('GET', 'requests')).slice(before)).filter((r) => r[1].includes('/admin/npc-'));
  assert.deepEqual(sent, rows.flatMap(sentOf), 'requests in call order');
  checkAnswers(rows, answers);
}

describe('studio drops and placements conformance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends exactly the request of every drop row, and nothing for a local refusal', async (t) => {
    await conformance(t, (revisions) => dropRows(revisions.drops));
  });

  it('sends exactly the request of every placement row, and nothing for a local refusal', async (t) => {
    await conformance(t, (revisions) => {
      assert.match(revisions.terrain, /[a-f]/, 'the terrain revision has letters to upper-case');
      return placementRows(revisions.placements, revisions.terrain);
    });
  });

  it('refuses the reads without a sign-in and sends the draft operations without a token', async (t) => {
    const home = await makeHome(t);
    const rows = [...dropRows('0'.repeat(64)), ...placementRows('0'.repeat(64), 'a'.repeat(64))]
      .filter((row, i, all) => all.findIndex((other) => other.call === row.call) === i);
    assert.equal(rows.length, 17, 'every method has a row');
    const answers = await runRows(home, null, rows);
    const sent = (await emulatorControl('GET', 'requests'));
    rows.forEach((row, i) => {
      assert.equal(answers[i].error, SIGNED_IN_ONLY.includes(row.call) ? 'not signed in' : 'unauthorized', row.call);
    });
    assert.deepEqual(sent.map((r) => r.path.split('?')[0]),
      [`${P}/validate`, `${P}/stage`, `${P}/staging`, `${P}/staging/d-1`, `${P}/preview`, `${P}/publish`]);
    assert.ok(sent.every((r) => r.headers.authorization === undefined), 'no token was sent');
  });
});
