// The texture slots as the services answer them: filtered lists, drafts pinned to
// a revision, plans that list exactly what changes, publishing with a plan token,
// and PNG uploads that must be a native size.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { DEMO_PLAYER, DEMO_STAFF, control, request, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';
import { brickTexture, encodeRgbaPng, pngHeader } from '../lib/texture-png.mjs';

const TEXTURES = '/api/launcher/admin/cache/textures';
const dataUrl = (bytes) => `data:image/png;base64,${bytes.toString('base64')}`;

describe('texture routes', () => {
  let emu;
  let staff;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    staff = await signIn(emu, DEMO_STAFF);
  });

  const call = (method, path, body, token = staff) => requestJson(emu, {
    method, path: TEXTURES + path, body, headers: token ? { authorization: `Bearer ${token}` } : {},
  });

  it('lists slots by filter and search, staff only', async () => {
    const player = await signIn(emu, DEMO_PLAYER);
    assert.deepEqual([(await call('GET', '', undefined, player)).status, (await call('GET', '', undefined, null)).status],
      [403, 401]);
    const ids = async (query) => (await call('GET', `?${query}`)).json.items.map((e) => e.id);
    assert.deepEqual(await ids('filter=all&page=1&per=60&search='), [0, 1, 2, 3, 197, 1429]);
    assert.deepEqual(await ids('filter=missing&page=1&per=60&search='), [3]);
    assert.deepEqual(await ids('filter=images&page=2&per=2&search='), [2, 197]);
    assert.deepEqual(await ids('filter=all&page=1&per=60&search=mar'), [197]);
    assert.equal((await call('GET', '?filter=odd')).status, 400);
  });

  it('serves a PNG with alpha and its detail', async () => {
    const image = await request(emu, { path: `${TEXTURES}/197/image.png?live=false`, headers: { authorization: `Bearer ${staff}` } });
    assert.deepEqual(pngHeader(image.body), { width: 64, height: 64, hasAlpha: true });
    const { json } = await call('GET', '/197');
    assert.deepEqual([json.draft_status, json.image.width, json.image.has_alpha, json.image_changed, json.revision.length],
      ['live', 64, true, false, 16]);
    assert.equal((await call('GET', '/3/image.png?live=true')).status, 404);
    assert.equal((await call('GET', '/99999')).status, 400);
  });

  it('saves a draft against the revision, plans it, refuses a stale plan and publishes a fresh one', async () => {
    const before = (await call('GET', '/0')).json;
    const png = encodeRgbaPng(64, 64, new Uint8Array(64 * 64 * 4).fill(90));
    const saved = await call('PUT', '/0', { revision: before.revision, fields: { aByte1225: 5 }, png: dataUrl(png) });
    assert.deepEqual([saved.status, saved.json.draft_status, saved.json.image_changed, saved.json.fields.aByte1225],
      [200, 'draft', true, 5]);
    assert.equal((await call('PUT', '/0', { revision: before.revision, fields: {}, png: '' })).status, 409);

    const plan = (await call('POST', '/0/preview', { revision: saved.json.revision })).json;
    assert.deepEqual(plan.operations.map((o) => o.path), ['textures/0.png', 'definitions/textures/0.json']);
    assert.deepEqual(plan.field_changes, [{ field: 'aByte1225', before: 0, after: 5 }]);
    const resaved = await call('PUT', '/0', { revision: saved.json.revision, fields: { aByte1225: 6 }, png: '' });
    assert.equal(resaved.json.image_changed, true, 'an empty png keeps the drafted image');
    const stale = await call('POST', '/0/publish', { confirm: true, plan_token: plan.plan_token });
    assert.deepEqual([stale.status, stale.json.error], [409, 'drafts changed since the preview; preview again']);

    const fresh = (await call('POST', '/0/preview', { revision: resaved.json.revision })).json;
    const published = await call('POST', '/0/publish', { confirm: true, plan_token: fresh.plan_token });
    assert.deepEqual([published.status, published.json.published, published.json.detail.draft_status,
      published.json.detail.live_fields.aByte1225, published.json.files.length], [200, true, 'live', 6, 2]);
    const live = await request(emu, { path: `${TEXTURES}/0/image.png?live=true`, headers: { authorization: `Bearer ${staff}` } });
    assert.ok(live.body.equals(png));
    const again = (await call('POST', '/0/preview', { revision: published.json.detail.revision })).json;
    assert.deepEqual([again.operations, again.plan_token], [[], '']);
  });

  it('refuses uploads of other sizes, fields out of range, and discards a draft', async () => {
    const { revision } = (await call('GET', '/1')).json;
    const cases = [
      [{ revision, fields: {}, png: dataUrl(brickTexture(32, 1)) }, 'image must be a 64 × 64 or 128 × 128 PNG'],
      [{ revision, fields: {}, png: 'iVBORw0KGgo=' }, 'png must be a PNG data URL'],
      [{ revision, fields: { aByte1211: 9 }, png: '' }, 'field aByte1211 out of range'],
      [{ revision, fields: { nope: 1 }, png: '' }, 'unknown field nope'],
    ];
    for (const [body, error] of cases) assert.deepEqual([(await call('PUT', '/1', body)).json.error], [error]);
    const saved = (await call('PUT', '/1', { revision, fields: { transparentTexture: 0 }, png: '' })).json;
    assert.equal(saved.draft_status, 'draft');
    const discarded = (await call('DELETE', '/1/draft', { revision: saved.revision })).json;
    assert.deepEqual([discarded.draft_status, discarded.revision], ['live', revision]);
  });
});
