// The authoritative definitions and the live shops as the services answer them:
// drafts pinned to a revision go stale when the sources change, a player online
// blocks the plan, a held publication answers when released, and a shop changed
// behind the editor refuses the old revision.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { DEMO_PLAYER, DEMO_STAFF, control, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const DEFS = '/api/launcher/admin/talvo-definitions';
const STORES = '/api/launcher/admin/stores';

describe('definition and store routes', () => {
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
  const save = async (kind, id, definition) => {
    const detail = (await call('GET', `${DEFS}/${kind}/${id}`)).json;
    return call('PUT', `${DEFS}/${kind}/${id}`, { definition, expectedRevision: detail.revision });
  };

  it('answers staff only and pins a draft to the revision it saw', async () => {
    const player = await signIn(emu, DEMO_PLAYER);
    assert.deepEqual([(await call('GET', `${DEFS}/item`, undefined, player)).status,
      (await call('GET', `${STORES}/1`, undefined, player)).status, (await call('GET', `${DEFS}/npc`, undefined, null)).status],
    [403, 403, 401]);
    const saved = await save('item', 4151, { price: 150000 });
    assert.deepEqual([saved.status, saved.json.status, saved.json.definition.price, saved.json.liveDefinition.price,
      saved.json.changedFields], [200, 'staged', 150000, 120001, ['price']]);
    const stale = await call('PUT', `${DEFS}/item/4151`, { definition: { price: 1 }, expectedRevision: saved.json.liveRecordRevision });
    assert.deepEqual([stale.status, stale.json.error], [409, 'definition revision changed; reload and edit again']);

    await control(emu, 'POST', 'definitions/item/touch-sources');
    const list = (await call('GET', `${DEFS}/item?page=1&per=200&search=`)).json;
    assert.deepEqual(list.items.map((e) => [e.id, e.status]), [[995, 'clean'], [1205, 'clean'], [4151, 'stale']]);
    const preview = (await call('POST', `${DEFS}/preview`, { kind: 'item', ids: [4151] })).json;
    assert.deepEqual([preview.safeToPublish, 'planToken' in preview, preview.gates[0].passed], [false, false, false]);
  });

  it('refuses a plan while a player is online, and holds a publication until it is released', async () => {
    await save('npc', 2, { health: 9 });
    await control(emu, 'POST', 'definitions/online-players', { count: 1 });
    const blocked = (await call('POST', `${DEFS}/preview`, { kind: 'npc', ids: [2] })).json;
    assert.deepEqual(blocked.gates.filter((g) => !g.passed).map((g) => g.detail), ['1 player online.']);
    await control(emu, 'POST', 'definitions/online-players', { count: 0 });

    const plan = (await call('POST', `${DEFS}/preview`, { kind: 'npc', ids: [2] })).json;
    await control(emu, 'POST', 'definitions/publish-delay', { ms: 60000 });
    const publishing = call('POST', `${DEFS}/publish`, { planToken: plan.planToken, confirm: true });
    // Another request answers while the publication is held.
    const staging = await call('GET', `${DEFS}/npc/staging`);
    assert.deepEqual([staging.json.count, (await control(emu, 'GET', 'definitions')).json.pendingPublications], [1, 1]);
    await control(emu, 'POST', 'definitions/release-publications');
    const published = await publishing;
    assert.deepEqual([published.status, published.json.published, published.json.ids], [200, true, [2]]);
    assert.equal((await call('GET', `${DEFS}/npc/2`)).json.status, 'clean');
  });

  it('applies a shop save at once and refuses the revision of a shop changed meanwhile', async () => {
    const shop = (await call('GET', `${STORES}/1`)).json;
    const payload = { expectedRevision: shop.revision, name: shop.name, npcId: shop.npcId, currency: 'COINS',
      canBuyFromPlayer: true, canSellToPlayer: true, restockIntervalSeconds: 30,
      items: [{ position: 0, itemId: 1351, amount: 3, buyPrice: -1, sellPrice: 20 }] };
    const saved = await call('PUT', `${STORES}/1`, payload);
    assert.deepEqual([saved.status, saved.json.fresh.items.length, saved.json.previousRevision], [200, 1, shop.revision]);
    assert.notEqual(saved.json.newRevision, shop.revision);

    await control(emu, 'POST', 'stores/1/touch');
    const conflict = await call('PUT', `${STORES}/1`, { ...payload, expectedRevision: saved.json.newRevision });
    assert.equal(conflict.status, 409);
    assert.match(conflict.json.error, /^shop_revision_changed/);
    const low = await call('PUT', `${STORES}/1`, { ...payload, expectedRevision: (await call('GET', `${STORES}/1`)).json.revision,
      items: [{ position: 0, itemId: 1351, amount: 3, buyPrice: -1, sellPrice: 5 }] });
    assert.deepEqual([low.status, low.json.error], [400, 'slot 0: purchase price below 12']);
  });
});
