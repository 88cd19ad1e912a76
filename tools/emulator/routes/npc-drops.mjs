// The NPC drop catalogue under /api/launcher/admin/npc-drops: the owner list, one
// owner's table (live or at an older revision), the revision history, previews of
// an edit or a rollback, and publishing a previewed plan. Staff with the drops
// permission only.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { DROPS_PERMISSION, DropCatalogue } from '../lib/npc-drops.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

export const DROPS_BASE = `${LAUNCHER_API_BASE}/admin/npc-drops`;
const OWNER_TYPES = new Set(['npc', 'system', 'all']);

function manager(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (!account.permissions.includes(DROPS_PERMISSION)) throw new HttpError(403, 'forbidden');
  return account;
}

function objectBody(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

function whole(text, name, { min = 1, max = Number.MAX_SAFE_INTEGER } = {}) {
  if (!/^-?\d{1,15}$/.test(text ?? '') || Number(text) < min || Number(text) > max) {
    throw new HttpError(400, `invalid ${name}`);
  }
  return Number(text);
}

function revisionText(value, name) {
  if (typeof value !== 'string' || !/^[0-9a-f]{64}$/.test(value)) throw new HttpError(400, `invalid ${name}`);
  return value;
}

function registerReads(router, state) {
  const drops = () => state.drops;
  router.get(DROPS_BASE, (ctx) => {
    manager(state, ctx);
    const page = whole(ctx.query.get('page'), 'page');
    const per = whole(ctx.query.get('per'), 'per', { max: 250 });
    const type = ctx.query.get('type');
    if (!OWNER_TYPES.has(type)) throw new HttpError(400, 'invalid type');
    const search = (ctx.query.get('search') ?? '').toLowerCase();
    const found = [...drops().current.tables.values()]
      .filter((t) => type === 'all' || t.owner_type === type)
      .filter((t) => !search || t.owner_name.toLowerCase().includes(search) || String(t.owner_id) === search);
    const items = found.slice((page - 1) * per, page * per).map((t) => ({
      owner_id: t.owner_id, owner_name: t.owner_name, owner_type: t.owner_type, rule_count: t.rules.length,
    }));
    return jsonAnswer(200, { items, total: found.length, summary: drops().summary(), source_revision: drops().current.revision });
  });
  // Before the owner route, which would take "history" for an owner.
  router.get(`${DROPS_BASE}/history`, (ctx) => {
    manager(state, ctx);
    const limit = whole(ctx.query.get('limit'), 'limit', { max: 200 });
    const owner = ctx.query.get('owner_id');
    const items = drops().history({ ownerId: owner === null ? null : whole(owner, 'owner_id', { min: -1e15 }), limit });
    return jsonAnswer(200, { items, source_revision: drops().current.revision });
  });
  router.get(`${DROPS_BASE}/:owner`, (ctx) => {
    manager(state, ctx);
    const ownerId = whole(ctx.params.owner, 'owner', { min: -1e15 });
    const asked = ctx.query.get('revision');
    const snapshot = asked === null ? drops().current : drops().at(revisionText(asked, 'revision'));
    if (!snapshot) throw new HttpError(404, 'unknown revision');
    const table = snapshot.tables.get(ownerId);
    if (!table) throw new HttpError(404, `no drop table for ${ownerId}`);
    return jsonAnswer(200, {
      table: DropCatalogue.shown(table), source_revision: drops().current.revision,
      item_icon_version: drops().itemIconVersion, history: drops().history({ ownerId, limit: 20 }),
    });
  });
}

function registerPlans(router, state) {
  router.post(`${DROPS_BASE}/preview`, (ctx) => {
    manager(state, ctx);
    const body = objectBody(ctx);
    if (!['upsert', 'delete'].includes(body.operation)) throw new HttpError(400, 'invalid operation');
    revisionText(body.expected_revision, 'expected_revision');
    if (body.table === null || typeof body.table !== 'object') throw new HttpError(400, 'missing table');
    return jsonAnswer(200, state.drops.preview(body));
  });
  router.post(`${DROPS_BASE}/rollback/preview`, (ctx) => {
    manager(state, ctx);
    const body = objectBody(ctx);
    revisionText(body.expected_revision, 'expected_revision');
    revisionText(body.source_revision, 'source_revision');
    if (body.owner_id !== undefined && !Number.isSafeInteger(body.owner_id)) throw new HttpError(400, 'invalid owner_id');
    const plan = state.drops.rollbackPreview(body);
    if (!plan) throw new HttpError(404, 'unknown revision');
    return jsonAnswer(200, plan);
  });
  router.post(`${DROPS_BASE}/publish`, (ctx) => {
    const account = manager(state, ctx);
    const body = objectBody(ctx);
    if (body.confirm !== true) throw new HttpError(400, 'confirm the publication');
    if (typeof body.plan_token !== 'string' || body.plan_token === '') throw new HttpError(400, 'verified publish plan is required');
    const result = state.drops.publish(body.plan_token, account.name);
    if (result.error) throw new HttpError(409, result.error);
    return jsonAnswer(200, { published: true, ...result });
  });
}

export function registerDropRoutes(router, state) {
  registerReads(router, state);
  registerPlans(router, state);
}
