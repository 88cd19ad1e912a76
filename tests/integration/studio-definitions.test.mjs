// The authoritative definitions and the live shops through talvo-invoke against the
// emulator: each row of ROUTES is one call and either the one request it must send
// (method, path with query, JSON body) exactly as the emulator recorded it, or the
// local refusal that sends nothing. Then the draft, review and publish protocol: a
// plan goes stale with a later save, a player online blocks it, and a publication
// that the services hold open does not hold up the calls made beside it.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { invokeUntil, makeHome } from '../support/launcher-tools.mjs';
import { recorded, requestsOf, runRows, sentOf } from '../support/studio-table.mjs';

const STAFF = ['staff@talvo.test', 'staff-demo-pass', '', false];
const D = '/api/launcher/admin/talvo-definitions';
const S = '/api/launcher/admin/stores';
const ids = (n) => Array.from({ length: n }, (_, i) => i + 1);
const PAYLOAD = { expectedRevision: 'shop-1-old', name: 'Axes', npcId: 519, currency: 'COINS', canBuyFromPlayer: true,
  canSellToPlayer: false, restockIntervalSeconds: 60, items: [{ position: 0, itemId: 1351, amount: 3, buyPrice: -1, sellPrice: 20 }] };
const KIND = 'definition kind must be item or npc';

// { call, args, sends: [method, path, body?] | refuses: text, result?: check, error?: text }
const ROUTES = [
  { call: 'TalvoDefinitionList', args: ['item', '', 0, 0], sends: ['GET', `${D}/item?page=1&per=200&search=`],
    result: (r) => assert.deepEqual([r.kind, r.total, r.items.map((e) => e.id), r.items[0].status, r.sourceRevision.length],
      ['item', 3, [995, 1205, 4151], 'clean', 16]) },
  { call: 'TalvoDefinitionList', args: ['npc', 'Gob lin', 2, 501], sends: ['GET', `${D}/npc?page=2&per=200&search=Gob+lin`] },
  { call: 'TalvoDefinitionList', args: ['npc', 'a&b', -1, 500], sends: ['GET', `${D}/npc?page=1&per=500&search=a%26b`] },
  { call: 'TalvoDefinitionList', args: ['Item', '', 1, 1], refuses: KIND },
  { call: 'TalvoDefinitionGet', args: ['item', 4151], sends: ['GET', `${D}/item/4151`],
    result: (r) => assert.deepEqual([r.status, r.definition.price, r.draft, r.sourceFiles[0].path, r.sourceFiles[0].sha256.length],
      ['clean', 120001, null, 'data/cfg/items.cfg', 64]) },
  { call: 'TalvoDefinitionGet', args: ['item', -1], refuses: 'definition id must be non-negative' },
  { call: 'TalvoDefinitionGet', args: ['npc', 99], sends: ['GET', `${D}/npc/99`], error: 'npc 99 not found' },
  { call: 'TalvoDefinitionGet', args: ['NPC', -1], refuses: KIND },
  // No local id check on a save: the services answer for -1.
  { call: 'TalvoDefinitionSave', args: ['npc', -1, { name: 'x' }, 'r1'],
    sends: ['PUT', `${D}/npc/-1`, { definition: { name: 'x' }, expectedRevision: 'r1' }], error: 'invalid id' },
  { call: 'TalvoDefinitionSave', args: ['item', 1205, { price: 12, extra: [1] }, 'old'],
    sends: ['PUT', `${D}/item/1205`, { definition: { price: 12, extra: [1] }, expectedRevision: 'old' }],
    error: 'definition revision changed; reload and edit again' },
  { call: 'TalvoDefinitionSave', args: ['items', 1, {}, ''], refuses: KIND },
  { call: 'TalvoDefinitionDiscard', args: ['item', 1205, ''], sends: ['DELETE', `${D}/item/1205/draft`, { expectedRevision: '' }],
    error: 'definition revision changed; reload and edit again' },
  { call: 'TalvoDefinitionDiscard', args: ['', 1, 'r'], refuses: KIND },
  { call: 'TalvoDefinitionStaging', args: ['npc'], sends: ['GET', `${D}/npc/staging`],
    result: (r) => assert.deepEqual([r.kind, r.count, r.items], ['npc', 0, []]) },
  { call: 'TalvoDefinitionStaging', args: ['npcs'], refuses: KIND },
  { call: 'TalvoDefinitionPreview', args: ['npc', ids(100)], sends: ['POST', `${D}/preview`, { kind: 'npc', ids: ids(100) }],
    error: 'npc 4 not found' },
  { call: 'TalvoDefinitionPreview', args: ['npc', ids(101)], refuses: 'select between 1 and 100 definition ids' },
  { call: 'TalvoDefinitionPreview', args: ['item', []], refuses: 'select between 1 and 100 definition ids' },
  { call: 'TalvoDefinitionPreview', args: ['Npc', []], refuses: KIND },
  { call: 'TalvoDefinitionPreview', args: ['item', [4151]], sends: ['POST', `${D}/preview`, { kind: 'item', ids: [4151] }],
    result: (r) => assert.deepEqual([r.safeToPublish, r.planToken.length > 0, r.gates.length, r.onlinePlayers, r.changes,
      Object.keys(r.sourceFiles), r.candidateFiles['items.cfg'].bytes > 0], [true, true, 4, { available: true, count: 0 }, [],
      ['items.cfg'], true]) },
  { call: 'TalvoDefinitionPublish', args: [''], refuses: 'a reviewed authoritative definition plan is required' },
  { call: 'TalvoDefinitionPublish', args: ['plan_nope'], sends: ['POST', `${D}/publish`, { planToken: 'plan_nope', confirm: true }],
    error: 'unknown plan token' },

  { call: 'StoresList', args: ['', 0, 0], sends: ['GET', `${S}?page=1&per=50`],
    result: (r) => assert.deepEqual([r.total, r.per, r.scope, r.stores[0].itemCount, r.stores[0].revision.startsWith('shop-1-')],
      [3, 50, 'live-gameserver', 2, true]) },
  { call: 'StoresList', args: ['', 1, 200], sends: ['GET', `${S}?page=1&per=200`] },
  { call: 'StoresList', args: ['bob axe', -3, 201], sends: ['GET', `${S}?page=1&per=50&search=bob+axe`] },
  { call: 'StoresGet', args: [2], sends: ['GET', `${S}/2`],
    result: (r) => assert.deepEqual([r.restockIntervalSeconds, r.items[0].itemName, r.items[0].minimumAllowedSellPrice],
      [0, 'Bronze dagger', 8]) },
  { call: 'StoresGet', args: [-1], sends: ['GET', `${S}/-1`], error: 'invalid id' },
  { call: 'StoresSave', args: [1, { ...PAYLOAD, unknown: true }], sends: ['PUT', `${S}/1`, PAYLOAD],
    error: 'shop_revision_changed: the live shop changed since it was loaded' },
  { call: 'StoresSave', args: [-1, PAYLOAD], sends: ['PUT', `${S}/-1`, PAYLOAD], error: 'invalid id' },
  { call: 'StoresSave', args: [1, { ...PAYLOAD, npcId: '519' }], refuses: 'invalid store payload: json: "npcId" has the wrong type' },
  { call: 'StoresEnums', args: [], sends: ['GET', `${S}/enums`],
    result: (r) => assert.deepEqual(r.currencies, ['COINS', 'TOKKUL', 'CASTLE_WARS_TICKETS']) },
  { call: 'StoresItemDefinition', args: [4151], sends: ['GET', `${S}/item-definition/4151`],
    result: (r) => assert.deepEqual(r, { id: 4151, name: 'Abyssal whip', price: 120001, scope: 'live-gameserver' }) },
  { call: 'StoresItemDefinition', args: [-1], refuses: 'invalid item id -1' },
];

const detailOf = async (home, kind, id) => (await runRows(home, STAFF, [{ call: 'TalvoDefinitionGet', args: [kind, id] }]))[0].result;

async function stagedPlan(home, kind, id, values) {
  const detail = await detailOf(home, kind, id);
  const [saved, preview] = await runRows(home, STAFF, [
    { call: 'TalvoDefinitionSave', args: [kind, id, { ...detail.definition, ...values }, detail.revision] },
    { call: 'TalvoDefinitionPreview', args: [kind, [id]] }]);
  assert.equal(saved.result.status, 'staged', JSON.stringify(saved));
  return preview.result;
}

describe('authoritative definitions and stores conformance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('sends exactly the request of every row, and nothing for a local refusal', async (t) => {
    const home = await makeHome(t);
    await runRows(home, STAFF, []);
    const skip = (await requestsOf(home)).length;
    await emulatorControl('POST', 'reset');
    const answers = await runRows(home, STAFF, ROUTES);
    assert.deepEqual(answers.map((a) => a.method), ROUTES.map((row) => row.call));
    const sent = recorded((await requestsOf(home)).slice(skip));
    assert.deepEqual(sent, ROUTES.flatMap(sentOf), 'requests in call order');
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

  it('checks the kind before the sign-in, and refuses everything else without one', async (t) => {
    const home = await makeHome(t);
    const rows = ROUTES.filter((row, i) => ROUTES.findIndex((other) => other.call === row.call) === i);
    assert.equal(rows.length, 12, 'every method has a row');
    const answers = await runRows(home, null, [...rows, { call: 'TalvoDefinitionGet', args: ['Item', 1] }]);
    rows.forEach((row, i) => assert.equal(answers[i].error, 'not signed in', row.call));
    assert.equal(answers.at(-1).error, KIND);
    assert.equal((await emulatorControl('GET', 'requests')).length, 0);
  });

  it('refuses the plan of an earlier save, publishes a fresh one, and a player online blocks it', async (t) => {
    const home = await makeHome(t);
    const first = await stagedPlan(home, 'item', 4151, { price: 130000 });
    assert.deepEqual([first.safeToPublish, first.changes[0].changedFields], [true, ['price']]);
    const second = await stagedPlan(home, 'item', 4151, { price: 140000 });
    const [old] = await runRows(home, STAFF, [{ call: 'TalvoDefinitionPublish', args: [first.planToken] }]);
    assert.equal(old.error, 'drafts changed since the preview; preview again');
    const [published] = await runRows(home, STAFF, [{ call: 'TalvoDefinitionPublish', args: [second.planToken] }]);
    assert.deepEqual([published.result.published, published.result.ids, published.result.auditReceiptId], [true, [4151], 7001]);
    const after = await detailOf(home, 'item', 4151);
    assert.deepEqual([after.status, after.definition.price, after.liveDefinition.price], ['clean', 140000, 140000]);

    const plan = await stagedPlan(home, 'npc', 3, { health: 30 });
    await emulatorControl('POST', 'definitions/online-players', { count: 2 });
    const [blocked, staging] = await runRows(home, STAFF, [{ call: 'TalvoDefinitionPreview', args: ['npc', [3]] },
      { call: 'TalvoDefinitionStaging', args: ['npc'] }]);
    assert.deepEqual([blocked.result.safeToPublish, 'planToken' in blocked.result, blocked.result.onlinePlayers.count,
      blocked.result.gates.filter((g) => !g.passed).map((g) => g.detail)], [false, false, 2, ['2 players online.']]);
    assert.deepEqual(staging.result.items.map((e) => [e.id, e.status, e.changedFields, e.actorName]),
      [[3, 'staged', ['health'], 'Demo Staff']]);
    const [refused] = await runRows(home, STAFF, [{ call: 'TalvoDefinitionPublish', args: [plan.planToken] }]);
    assert.equal(refused.error, 'a player is online; publication refused');
  });

  it('answers other calls while a slow publication is still pending', async (t) => {
    const home = await makeHome(t);
    const plan = await stagedPlan(home, 'npc', 2, { combatLevel: 6 });
    await emulatorControl('POST', 'definitions/publish-delay', { ms: 60000 });
    let seenPending = null;
    const { lines, stderr } = await invokeUntil(home, ['Login', JSON.stringify(STAFF),
      '+TalvoDefinitionPublish', JSON.stringify([plan.planToken]), 'TalvoDefinitionStaging', '["npc"]'], (out) => {
      if (seenPending === null && out.some((l) => l.method === 'TalvoDefinitionStaging')) {
        // The publication is released only once the other call has answered.
        seenPending = emulatorControl('GET', 'definitions').then(async (state) => {
          await emulatorControl('POST', 'definitions/release-publications');
          return state.pendingPublications;
        });
      }
      return out.some((l) => l.method === 'TalvoDefinitionPublish');
    }, { timeoutMs: 50000 });
    assert.equal(await seenPending, 1, 'the publication was still held when the other call answered');
    const order = lines.filter((l) => l.method).map((l) => l.method);
    assert.deepEqual(order, ['Login', 'TalvoDefinitionStaging', 'TalvoDefinitionPublish'], stderr);
    assert.equal(lines.find((l) => l.method === 'TalvoDefinitionStaging').result.items[0].id, 2);
    assert.equal(lines.find((l) => l.method === 'TalvoDefinitionPublish').result.published, true);
  });
});
