// The NPC draft routes as the services answer them: staff only, drafts guarded by
// revisions, validation that stores nothing, reset, the staged queue, and publishing
// through the deploy protocol's "npc" type.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { DEMO_PLAYER, DEMO_STAFF, control, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';
import { npcToml, parseNpcToml } from '../lib/npc-drafts.mjs';

const NPCS = '/api/launcher/admin/cache/npcs';

describe('npc draft routes', () => {
  let emu;
  let staff;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    staff = await signIn(emu, DEMO_STAFF);
  });

  const call = (method, path, body, token = staff) => requestJson(emu, {
    method, path: path.startsWith('/api/') ? path : NPCS + path, body,
    headers: token ? { authorization: `Bearer ${token}` } : {},
  });

  it('answers staff only and lists with drafts marked', async () => {
    const player = await signIn(emu, DEMO_PLAYER);
    assert.deepEqual([(await call('GET', '', undefined, player)).status, (await call('GET', '/1', undefined, null)).status],
      [403, 401]);
    const { json } = await call('GET', '?search=a&page=1&per=10');
    assert.deepEqual(json, { total: 2, page: 1, per: 10, items: [
      { id: 1, name: 'Guard', draft_status: 'live' }, { id: 3, name: 'Banker', draft_status: 'live' }] });
    assert.equal((await call('GET', '/schema')).json.schema, 'talvo.npc-draft.v1');
    assert.equal((await call('GET', '/77')).status, 404);
  });

  it('saves against the revision last seen and refuses a stale one', async () => {
    const read = (await call('GET', '/1')).json;
    assert.deepEqual([read.status, read.draft, read.definition.actions], ['live', null, [null, 'Talk-to', null, 'Attack', null]]);
    const changed = { ...read.definition, identity: { ...read.definition.identity, name: 'Captain' } };

    const saved = await call('PUT', '/1', { definition: changed, expected_revision: read.revision });
    assert.equal(saved.status, 200);
    assert.deepEqual([saved.json.status, saved.json.changedFields, saved.json.draft.revision, saved.json.fields.name],
      ['staged', ['identity.name'], saved.json.revision, 'Captain']);
    assert.notEqual(saved.json.revision, read.revision);

    const stale = await call('PUT', '/1', { definition: read.definition, expected_revision: read.revision });
    assert.equal(stale.status, 409);
    assert.match(stale.json.error, /^revision conflict: npc 1 is at /);
    const staleReset = await call('DELETE', '/1/staging', { expected_revision: read.revision });
    assert.equal(staleReset.status, 409);

    const list = (await call('GET', '?per=1')).json;
    assert.deepEqual(list.items, [{ id: 1, name: 'Captain', draft_status: 'staged', draft_revision: saved.json.revision }]);
    const queue = (await call('GET', '/staging')).json;
    assert.deepEqual([queue.count, queue.items[0].id, queue.items[0].changedFields], [1, 1, ['identity.name']]);

    const reset = await call('DELETE', '/1/staging', { expected_revision: saved.json.revision });
    assert.deepEqual([reset.status, reset.json.status, reset.json.definition.identity.name], [200, 'live', 'Guard']);
    assert.equal((await call('DELETE', '/1/staging', { expected_revision: reset.json.revision })).status, 404);
  });

  it('validates without storing and refuses a save with an error issue', async () => {
    const read = (await call('GET', '/2')).json;
    const nameless = { ...read.definition, identity: { ...read.definition.identity, name: '' } };
    const dry = (await call('POST', '/2/validate', { definition: nameless })).json;
    assert.deepEqual([dry.ok, dry.issues.map((i) => i.path), dry.changedFields], [false, ['identity.name'], ['identity.name']]);
    assert.equal((await call('GET', '/2')).json.status, 'live');
    const refused = await call('PUT', '/2', { definition: nameless, expected_revision: read.revision });
    assert.deepEqual([refused.status, refused.json.error], [422, 'identity.name: an NPC needs a name']);

    const fromToml = (await call('POST', '/2/validate', { toml: read.toml.replace('"Cow"', '"Bull"') })).json;
    assert.deepEqual([fromToml.ok, fromToml.changedFields, fromToml.definition.morph], [true, ['identity.name'], null]);
    assert.equal((await call('POST', '/2/validate', { toml: 'colour = 1' })).json.error, 'toml: line 1: unknown key');
    assert.equal((await call('POST', '/2/validate', { toml: 'x', definition: {} })).status, 400);
  });

  it('publishes staged drafts through an npc deploy', async () => {
    const read = (await call('GET', '/3')).json;
    const saved = (await call('PUT', '/3', { toml: read.toml.replace('"Banker"', '"Head banker"') })).json;
    const preview = (await call('POST', '/api/launcher/admin/cache/deploy/preview', { type: 'npc', ids: [3] })).json;
    assert.deepEqual([preview.pending_edits, preview.changed_ids, preview.safe_to_publish], [1, [3], true]);
    const published = (await call('POST', '/api/launcher/admin/cache/deploy/publish',
      { type: 'npc', ids: [3], confirm: true, plan_token: preview.plan_token })).json;
    assert.equal(published.published, true);
    const after = (await call('GET', '/3')).json;
    assert.deepEqual([after.status, after.liveDefinition.identity.name, after.draft], ['live', 'Head banker', null]);
    assert.notEqual(after.revision, saved.revision);
  });

  it('writes TOML that reads back to the same definition, nulls included', () => {
    const def = {
      identity: { name: 'Ghost', description: null, size: 1, combatLevel: null },
      models: { body: [7], chatHead: [] },
      animations: { standing: null, walking: 819, turns: { half: null, clockwise: 3, anticlockwise: null } },
      actions: [null, 'Talk-to', null],
      appearance: { recolors: [{ from: 1, to: 2 }], widthScale: null, heightScale: null, renderPriority: true,
        lightModifier: null, shadowModifierRaw: null, headIcon: null },
      behavior: { drawMapDot: false, interactable: true, rotation: null },
      morph: null,
    };
    assert.deepEqual(parseNpcToml(npcToml(def)), def);
  });
});
