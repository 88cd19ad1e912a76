// The authoritative definitions under /api/launcher/admin/talvo-definitions: list,
// detail, draft save and discard, the staging list, preview and publish. They need a
// bearer token of an account with the cache manager or developer tools permission.
//
// Control routes (never recorded):
//   GET  /__emulator/definitions                          {onlinePlayers, publishDelayMs, pendingPublications}
//   POST /__emulator/definitions/online-players {count}   players online (blocks previews and publications)
//   POST /__emulator/definitions/publish-delay {ms}       publications answer after ms (0: at once)
//   POST /__emulator/definitions/release-publications     answers every publication held by the delay now
//   POST /__emulator/definitions/:kind/touch-sources      the CFG changes under the drafts: they go stale

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { DEFINITION_KINDS } from '../lib/definitions.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

export const DEFINITIONS_BASE = `${LAUNCHER_API_BASE}/admin/talvo-definitions`;
const PERMISSIONS = ['game.cachemanager', 'game.devtools'];

function staff(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (!PERMISSIONS.some((p) => account.permissions.includes(p))) throw new HttpError(403, 'forbidden');
  return account;
}

function kindParam(ctx) {
  if (!DEFINITION_KINDS.includes(ctx.params.kind)) throw new HttpError(404, `unknown definition kind ${ctx.params.kind}`);
  return ctx.params.kind;
}

function existing(state, ctx) {
  const kind = kindParam(ctx);
  if (!/^\d{1,9}$/.test(ctx.params.id)) throw new HttpError(400, 'invalid id');
  const id = ctx.params.id;
  if (!state.definitions.has(kind, id)) throw new HttpError(404, `${kind} ${id} not found`);
  return { kind, id };
}

function objectBody(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

// The services' refusals come back as 409 with their text.
function refusing(action) {
  try {
    return action();
  } catch (err) {
    if (err instanceof HttpError) throw err;
    throw new HttpError(409, err.message);
  }
}

export function registerDefinitionRoutes(router, state) {
  const defs = () => state.definitions;

  router.get(`${DEFINITIONS_BASE}/:kind`, (ctx) => {
    staff(state, ctx);
    const kind = kindParam(ctx);
    const search = (ctx.query.get('search') ?? '').toLowerCase();
    const page = Number(ctx.query.get('page') ?? 1);
    const per = Number(ctx.query.get('per') ?? 200);
    const found = defs().list(kind).filter((e) => !search || e.name.toLowerCase().includes(search)
      || String(e.id) === search);
    const start = Math.max(0, (page - 1) * per);
    return jsonAnswer(200, { schema: 'talvo.definition.list.v1', scope: 'gameserver-cfg', kind, total: found.length,
      page, per, items: found.slice(start, start + per), sourceRevision: defs().sourceRevision(kind) });
  });
  router.get(`${DEFINITIONS_BASE}/:kind/staging`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, defs().staging(kindParam(ctx)));
  });
  router.get(`${DEFINITIONS_BASE}/:kind/:id`, (ctx) => {
    staff(state, ctx);
    const { kind, id } = existing(state, ctx);
    return jsonAnswer(200, defs().detail(kind, id));
  });
  router.put(`${DEFINITIONS_BASE}/:kind/:id`, (ctx) => {
    const account = staff(state, ctx);
    const { kind, id } = existing(state, ctx);
    const body = objectBody(ctx);
    if (body.definition === null || typeof body.definition !== 'object' || Array.isArray(body.definition)) {
      throw new HttpError(400, 'definition must be an object');
    }
    refusing(() => defs().save(kind, id, body.definition, body.expectedRevision, account));
    return jsonAnswer(200, defs().detail(kind, id));
  });
  router.delete(`${DEFINITIONS_BASE}/:kind/:id/draft`, (ctx) => {
    staff(state, ctx);
    const { kind, id } = existing(state, ctx);
    refusing(() => defs().discard(kind, id, objectBody(ctx).expectedRevision));
    return jsonAnswer(200, defs().detail(kind, id));
  });
  router.post(`${DEFINITIONS_BASE}/preview`, (ctx) => {
    staff(state, ctx);
    const body = objectBody(ctx);
    if (!DEFINITION_KINDS.includes(body.kind)) throw new HttpError(400, 'unknown definition kind');
    const ids = Array.isArray(body.ids) ? body.ids : [];
    if (ids.length < 1 || ids.length > 100 || !ids.every((id) => Number.isInteger(id) && id >= 0)) {
      throw new HttpError(400, 'ids must be 1 to 100 definition ids');
    }
    const unknown = ids.find((id) => !defs().has(body.kind, String(id)));
    if (unknown !== undefined) throw new HttpError(404, `${body.kind} ${unknown} not found`);
    return jsonAnswer(200, defs().preview(body.kind, ids));
  });
  router.post(`${DEFINITIONS_BASE}/publish`, async (ctx) => {
    staff(state, ctx);
    const body = objectBody(ctx);
    if (body.confirm !== true) throw new HttpError(400, 'publication must be confirmed');
    refusing(() => defs().checkPlan(body.planToken));
    await defs().waitForPublish();
    // Checked again: the sources or the players may have changed while it waited.
    const plan = refusing(() => defs().checkPlan(body.planToken));
    return jsonAnswer(200, defs().publish(plan));
  });

  router.get('/__emulator/definitions', () => jsonAnswer(200, {
    onlinePlayers: defs().onlinePlayers, publishDelayMs: defs().publishDelayMs,
    pendingPublications: defs().pending.size,
  }));
  router.post('/__emulator/definitions/online-players', (ctx) => {
    const count = objectBody(ctx).count;
    if (!Number.isInteger(count) || count < 0) throw new HttpError(400, 'count must be a whole number');
    defs().onlinePlayers = count;
    return jsonAnswer(200, { onlinePlayers: count });
  });
  router.post('/__emulator/definitions/publish-delay', (ctx) => {
    const ms = objectBody(ctx).ms;
    if (!Number.isInteger(ms) || ms < 0) throw new HttpError(400, 'ms must be a whole number');
    defs().publishDelayMs = ms;
    return jsonAnswer(200, { publishDelayMs: ms });
  });
  router.post('/__emulator/definitions/release-publications', () => {
    const released = defs().pending.size;
    defs().releasePublications();
    return jsonAnswer(200, { released });
  });
  router.post('/__emulator/definitions/:kind/touch-sources', (ctx) => {
    defs().touchSources(kindParam(ctx));
    return jsonAnswer(200, { sourceRevision: defs().sourceRevision(ctx.params.kind) });
  });
}
