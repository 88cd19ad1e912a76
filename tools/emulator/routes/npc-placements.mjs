// The NPC placements under /api/launcher/admin/npc-placements: the list with its
// filters, the map's points, one placement with its draft, validation, staging,
// the draft queue, discarding, the preview and the publication; and the terrain
// catalogue with one PNG per map region and plane, drawn with Node's zlib.
// Staff with the cache manager permission; publishing also needs cache deploy.

import { HttpError, answer, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { jpegLike, pngImage } from '../lib/images.mjs';
import {
  BROKEN_REGION, DEPLOY_PERMISSION, PLACEMENT_PERMISSION, placementIssues,
} from '../lib/npc-placements.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

export const PLACEMENTS_BASE = `${LAUNCHER_API_BASE}/admin/npc-placements`;
const TILE_SIZE = 64;

function staff(state, ctx, permission = PLACEMENT_PERMISSION) {
  const account = bearerAccount(state, ctx);
  if (!account.permissions.includes(permission)) throw new HttpError(403, 'forbidden');
  return account;
}

function objectBody(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

function whole(text, name, max) {
  if (!/^\d{1,9}$/.test(text ?? '') || Number(text) > max) throw new HttpError(400, `invalid ${name}`);
  return Number(text);
}

const outcome = (result) => {
  if (result.error) throw new HttpError(result.status, result.error);
  return jsonAnswer(200, result);
};

function statusOf(catalogue, placement) {
  if (catalogue.draftFor(placement.key)) return 'staged';
  return placementIssues(placement).some((i) => i.severity === 'error') ? 'invalid' : 'clean';
}

function registerReads(router, state) {
  const catalogue = () => state.placements;
  router.get(PLACEMENTS_BASE, (ctx) => {
    staff(state, ctx);
    const q = ctx.query;
    const page = Math.max(1, whole(q.get('page'), 'page', 1e9));
    const per = whole(q.get('per'), 'per', 250);
    const search = (q.get('search') ?? '').toLowerCase();
    const all = catalogue().live();
    const found = all.filter((p) => (q.get('plane') === null || String(p.plane) === q.get('plane'))
      && (!search || p.description.toLowerCase().includes(search) || String(p.npc_id) === search || p.key === search)
      && (q.get('movement') === null || (q.get('movement') === 'fixed') === (p.walk_type < 0))
      && (q.get('source') === null || p.source === q.get('source'))
      && (q.get('draft') === null || statusOf(catalogue(), p) === q.get('draft')));
    const items = found.slice((page - 1) * per, page * per).map((p) => ({ ...p, status: statusOf(catalogue(), p) }));
    return jsonAnswer(200, {
      items, total: found.length, scope: 'live', source_revision: catalogue().sourceRevision,
      summary: { total: all.length, configured: all.length, fixed_facing: all.filter((p) => p.walk_type < 0).length,
        roaming: all.filter((p) => p.walk_type >= 0).length, planes: new Set(all.map((p) => p.plane)).size },
    });
  });
  router.get(`${PLACEMENTS_BASE}/map`, (ctx) => {
    staff(state, ctx);
    const plane = ctx.query.get('plane');
    const points = catalogue().live().filter((p) => plane === null || String(p.plane) === plane)
      .map(({ key, npc_id: npcId, x, y, plane: z, walk_type: walk, description }) => ({
        key, npc_id: npcId, x, y, plane: z, walk_type: walk, description }));
    return jsonAnswer(200, { points, source_revision: catalogue().sourceRevision });
  });
  router.get(`${PLACEMENTS_BASE}/staging`, (ctx) => {
    staff(state, ctx);
    const items = [...catalogue().drafts.values()].map((d) => catalogue().draftRecord(d));
    return jsonAnswer(200, { items, summary: { total: items.length } });
  });
  router.get(`${PLACEMENTS_BASE}/underlay`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, catalogue().terrain);
  });
  router.get(`${PLACEMENTS_BASE}/underlay/:plane/:file`, (ctx) => {
    staff(state, ctx);
    const plane = whole(ctx.params.plane, 'plane', 3);
    const match = /^(\d{1,5})\.png$/.exec(ctx.params.file);
    if (!match) throw new HttpError(404, 'not found');
    const region = Number(match[1]);
    if (ctx.query.get('revision') !== catalogue().terrain.revision) throw new HttpError(409, 'terrain revision changed');
    if (!catalogue().terrain.regions.includes(region)) throw new HttpError(404, 'no terrain in this region');
    if (region === BROKEN_REGION) return answer(200, jpegLike(), { 'content-type': 'image/jpeg' });
    return answer(200, pngImage(TILE_SIZE, TILE_SIZE, region * 4 + plane), { 'content-type': 'image/png' });
  });
  // After the fixed paths above, which this one would otherwise take for keys.
  router.get(`${PLACEMENTS_BASE}/:key`, (ctx) => {
    staff(state, ctx);
    const key = ctx.params.key;
    const draft = catalogue().draftFor(key);
    const live = catalogue().publisher.live(key);
    const placement = live ?? (draft ? catalogue().publisher.draft(key) : null);
    if (!placement) throw new HttpError(404, 'unknown placement');
    return jsonAnswer(200, { placement: { ...placement, editable: true },
      draft: draft ? catalogue().draftRecord(draft) : null, source_revision: catalogue().sourceRevision });
  });
}

function registerDrafts(router, state) {
  const catalogue = () => state.placements;
  router.post(`${PLACEMENTS_BASE}/validate`, (ctx) => {
    staff(state, ctx);
    const issues = placementIssues(objectBody(ctx).placement);
    return jsonAnswer(200, { ok: issues.every((i) => i.severity !== 'error'), issues });
  });
  router.post(`${PLACEMENTS_BASE}/stage`, (ctx) => {
    staff(state, ctx);
    return outcome(catalogue().stage(objectBody(ctx)));
  });
  router.delete(`${PLACEMENTS_BASE}/staging/:id`, (ctx) => {
    staff(state, ctx);
    const body = objectBody(ctx);
    if (!Number.isSafeInteger(body.expected_draft_revision)) throw new HttpError(400, 'invalid expected_draft_revision');
    return outcome(catalogue().discard(ctx.params.id, body.expected_draft_revision));
  });
  router.post(`${PLACEMENTS_BASE}/preview`, (ctx) => {
    staff(state, ctx);
    const ids = objectBody(ctx).draft_ids;
    if (!Array.isArray(ids) || ids.some((id) => typeof id !== 'string')) throw new HttpError(400, 'invalid draft_ids');
    const plan = catalogue().preview(ids);
    if (!plan) throw new HttpError(404, 'unknown or no drafts');
    return jsonAnswer(200, plan);
  });
  router.post(`${PLACEMENTS_BASE}/publish`, (ctx) => {
    staff(state, ctx, DEPLOY_PERMISSION);
    const body = objectBody(ctx);
    if (body.confirm !== true) throw new HttpError(400, 'confirm the publication');
    return outcome(catalogue().publish(body.plan_token));
  });
}

export function registerPlacementRoutes(router, state) {
  registerReads(router, state);
  registerDrafts(router, state);
}
