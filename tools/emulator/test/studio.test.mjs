// The studio routes as the services answer them: staff only, edits staged as drafts
// with a history entry, the deploy protocol's plan tokens, revert and model imports.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, requestJson, startEmulator } from '../testkit/harness.mjs';

const CACHE = '/api/launcher/admin/cache';

describe('studio routes', () => {
  let emu;
  let staff;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    staff = await signIn('staff@talvo.test', 'staff-demo-pass');
  });

  const call = (method, path, token, body) => requestJson(emu, {
    method, path: path.startsWith('/api/') ? path : CACHE + path, body,
    headers: token ? { authorization: `Bearer ${token}` } : {},
  });
  async function signIn(email, password) {
    return (await call('POST', '/api/launcher/login', null, { email, password })).json.token;
  }

  it('answers staff only', async () => {
    const player = await signIn('player@talvo.test', 'player-demo-pass');
    assert.deepEqual([(await call('GET', '/items', player)).status, (await call('GET', '/items', null)).status],
      [403, 401]);
    const { json } = await call('GET', '/items?page=1&per=2&search=o', staff);
    assert.deepEqual(json, { total: 2, page: 1, per: 2, items: [{ id: 1, name: 'Bronze sword' }, { id: 2, name: 'Cannonball' }] });
  });

  it('stages a save with a history entry; a stale plan token is refused, a fresh one publishes', async () => {
    const saved = await call('PUT', '/locs/1', staff, { toml: 'id = 1\nname = "Big crate"\n' });
    assert.equal(saved.json.fields.name, 'Big crate');
    assert.equal((await call('GET', '/locs/1', staff)).json.fields.name, 'Big crate');
    const log = (await call('GET', '/vcs/log?limit=1', staff)).json;
    assert.equal(log.entries[0].files[0], 'locs/1.toml');
    assert.equal(log.has_more, true);

    const first = (await call('POST', '/deploy/preview', staff, { type: 'loc', ids: [1] })).json;
    assert.deepEqual([first.safe_to_publish, first.pending_edits, first.changed_ids], [true, 1, [1]]);
    await call('PUT', '/locs/1', staff, { toml: 'id = 1\nname = "Bigger crate"\n' });
    const stale = await call('POST', '/deploy/publish', staff,
      { type: 'loc', ids: [1], confirm: true, plan_token: first.plan_token });
    assert.deepEqual([stale.status, stale.json.error], [409, 'drafts changed since the preview; preview again']);

    const fresh = (await call('POST', '/deploy/preview', staff, { type: 'loc', ids: [1] })).json;
    const published = await call('POST', '/deploy/publish', staff,
      { type: 'loc', ids: [1], confirm: true, plan_token: fresh.plan_token });
    assert.deepEqual([published.status, published.json.published], [200, true]);
    const again = (await call('POST', '/deploy/preview', staff, { type: 'loc', ids: [1] })).json;
    assert.equal(again.pending_edits, 0);
  });

  it('reverts a single-file commit and refuses an initial one', async () => {
    const log = (await call('GET', '/vcs/log?limit=30', staff)).json;
    const [whip, , initial] = log.entries;
    assert.deepEqual([whip.revertable, initial.revertable], [true, false]);
    const reverted = await call('POST', '/vcs/revert', staff, { sha: whip.sha, path: 'items/4151.toml' });
    assert.equal(reverted.json.ok, true);
    assert.equal((await call('GET', '/items/4151', staff)).json.fields.cost, 100000);
    const refused = await call('POST', '/vcs/revert', staff, { sha: initial.sha, path: 'items/0.toml' });
    assert.deepEqual([refused.json.ok, refused.json.error], [false, 'no earlier state of items/0.toml']);
  });

  it('imports a reference model through a preview plan', async () => {
    const preview = (await call('POST', '/model-imports/preview', staff,
      { source_object_id: 101, source_model_id: 502, mode: 'replace', target_model_id: 12 })).json;
    assert.deepEqual([preview.safe_to_publish, preview.target_model_id, preview.existing_mesh.id], [true, 12, 12]);
    const done = await call('POST', '/model-imports/publish', staff, { plan_token: preview.plan_token, confirm: true });
    assert.deepEqual([done.json.published, done.json.source_model_id, done.json.files_changed], [true, 502, 1]);
    const spent = await call('POST', '/model-imports/publish', staff, { plan_token: preview.plan_token, confirm: true });
    assert.equal(spent.status, 409);
  });
});
