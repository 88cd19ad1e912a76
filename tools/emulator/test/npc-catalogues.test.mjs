// The NPC drop and placement routes as the services answer them: revisions of the
// drop catalogue with verify, publish and rollback; placements staged as drafts,
// previewed and published; terrain tiles as PNGs (and the one broken region).
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { DEMO_PLAYER, DEMO_STAFF, control, request, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const DROPS = '/api/launcher/admin/npc-drops';
const PLACEMENTS = '/api/launcher/admin/npc-placements';
const PNG_SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

describe('NPC drop and placement routes', () => {
  let emu;
  let staff;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    staff = await signIn(emu, DEMO_STAFF);
  });
  const call = (method, path, body, token = staff) => requestJson(emu, {
    method, path, body, headers: token ? { authorization: `Bearer ${token}` } : {},
  });

  it('answers staff only', async () => {
    const player = await signIn(emu, DEMO_PLAYER);
    const statuses = [];
    for (const path of [`${DROPS}?page=1&per=100&type=npc`, `${PLACEMENTS}/underlay`]) {
      statuses.push((await call('GET', path, undefined, player)).status, (await call('GET', path, undefined, null)).status);
    }
    assert.deepEqual(statuses, [403, 401, 403, 401]);
  });

  it('publishes a verified drop table as a new revision and rolls it back', async () => {
    const list = (await call('GET', `${DROPS}?page=1&per=100&type=all`)).json;
    assert.deepEqual([list.total, list.summary.system_table_count, list.source_revision.length], [4, 1, 64]);
    const live = list.source_revision;
    const detail = (await call('GET', `${DROPS}/1`)).json;
    assert.equal(detail.table.rules[0].item_name, 'Bones');

    // A table sent back with the display keys still in it is not safe.
    const dirty = (await call('POST', `${DROPS}/preview`, { operation: 'upsert', expected_revision: live, table: detail.table })).json;
    assert.deepEqual([dirty.safe_to_publish, dirty.gates.find((g) => !g.passed).name], [false, 'no_display_fields']);

    const rules = detail.table.rules.map(({ item_name: _n, effective_chance: _c, ...rule }) => rule);
    rules[1].weight = 500;
    const plan = (await call('POST', `${DROPS}/preview`, { operation: 'upsert', expected_revision: live,
      table: { ...detail.table, rules } })).json;
    assert.equal(plan.safe_to_publish, true, JSON.stringify(plan.gates));
    assert.equal((await call('POST', `${DROPS}/publish`, { plan_token: plan.plan_token, confirm: false })).status, 400);
    const published = (await call('POST', `${DROPS}/publish`, { plan_token: plan.plan_token, confirm: true })).json;
    assert.equal(published.source_revision, plan.candidate_revision);
    assert.equal((await call('GET', `${DROPS}/1`)).json.table.rules[1].weight, 500);
    // Spent: the catalogue moved on.
    assert.equal((await call('POST', `${DROPS}/publish`, { plan_token: plan.plan_token, confirm: true })).status, 409);

    const history = (await call('GET', `${DROPS}/history?limit=50&owner_id=1`)).json.items;
    assert.deepEqual(history.map((h) => [h.new_revision, h.owner_id, h.action]),
      [[published.source_revision, 1, 'upsert'], [live, null, 'import']]);
    const stale = (await call('POST', `${DROPS}/rollback/preview`, { expected_revision: live, source_revision: live, owner_id: 1 })).json;
    assert.equal(stale.safe_to_publish, false);
    const back = (await call('POST', `${DROPS}/rollback/preview`, { expected_revision: published.source_revision,
      source_revision: live, owner_id: 1 })).json;
    await call('POST', `${DROPS}/publish`, { plan_token: back.plan_token, confirm: true });
    assert.equal((await call('GET', `${DROPS}/1`)).json.table.rules[1].weight, 400);
    assert.equal((await call('GET', `${DROPS}/1?revision=${published.source_revision}`)).json.table.rules[1].weight, 500);
  });

  it('stages, previews and publishes a moved spawn; a stale expected revision is refused', async () => {
    const list = (await call('GET', `${PLACEMENTS}?page=1&per=100`)).json;
    const { placement } = (await call('GET', `${PLACEMENTS}/p-1`)).json;
    const moved = { ...placement, x: 3205 };
    assert.equal((await call('POST', `${PLACEMENTS}/stage`, { operation: 'update', source_key: 'p-1', placement: moved,
      expected_revision: 'f'.repeat(64) })).status, 409);
    const staged = (await call('POST', `${PLACEMENTS}/stage`, { operation: 'update', source_key: 'p-1', placement: moved,
      expected_revision: list.source_revision })).json;
    assert.equal(staged.draft.revision, 1);
    const bad = (await call('POST', `${PLACEMENTS}/stage`, { operation: 'update', source_key: 'p-1',
      placement: { ...moved, x: 99999 }, expected_revision: list.source_revision, draft_id: staged.draft.id,
      expected_draft_revision: 1 })).json;
    assert.deepEqual([bad.ok, bad.issues[0].path], [false, 'x']);
    const plan = (await call('POST', `${PLACEMENTS}/preview`, { draft_ids: [staged.draft.id] })).json;
    assert.deepEqual([plan.safe_to_publish, plan.operation_count, plan.before_count, plan.after_count], [true, 1, 4, 4]);
    const done = (await call('POST', `${PLACEMENTS}/publish`, { plan_token: plan.plan_token, confirm: true })).json;
    assert.deepEqual([done.runtime.configured_spawns, done.source_revision === list.source_revision], [4, false]);
    const point = (await call('GET', `${PLACEMENTS}/map?plane=0`)).json.points.find((p) => p.key === 'p-1');
    assert.equal(point.x, 3205);
    assert.equal((await call('GET', `${PLACEMENTS}/staging`)).json.summary.total, 0);
  });

  it('serves each terrain region as a PNG for the catalogue revision only', async () => {
    const { revision, regions } = (await call('GET', `${PLACEMENTS}/underlay`)).json;
    assert.ok(regions.includes(50 * 256 + 50));
    const tile = (path) => request(emu, { path, headers: { authorization: `Bearer ${staff}` } });
    const good = await tile(`${PLACEMENTS}/underlay/0/${50 * 256 + 50}.png?revision=${revision}`);
    assert.deepEqual([good.status, good.body.subarray(0, 8).equals(PNG_SIGNATURE)], [200, true]);
    assert.equal((await tile(`${PLACEMENTS}/underlay/0/12850.png?revision=${'0'.repeat(64)}`)).status, 409);
    assert.equal((await tile(`${PLACEMENTS}/underlay/0/1.png?revision=${revision}`)).status, 404);
    const broken = await tile(`${PLACEMENTS}/underlay/0/0.png?revision=${revision}`);
    assert.deepEqual([...broken.body.subarray(0, 2)], [0xff, 0xd8]);
  });
});
