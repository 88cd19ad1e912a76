// The NPC draft routes under /api/launcher/admin/cache/npcs: list, read, schema, the
// staged drafts, dry-run validation, a save guarded by the revision the editor last
// saw, and reset. Staff only, like the rest of the cache routes. A save or reset that
// names another revision than the current one is refused with 409, which is how an
// editor learns that someone else changed the draft.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { NpcDrafts, parseNpcToml } from '../lib/npc-drafts.mjs';
import { CACHE_BASE, idParam, listAnswer, objectBody, staff } from './studio.mjs';

const NPCS = `${CACHE_BASE}/npcs`;

function knownId(ctx, drafts) {
  const id = idParam(ctx);
  if (!drafts.has(id)) throw new HttpError(404, `npc ${id} not found`);
  return id;
}

// The definition a body carries, as a definition or as TOML (exactly one of them).
function bodyDefinition(body) {
  const hasDefinition = 'definition' in body;
  if (hasDefinition === ('toml' in body)) throw new HttpError(400, 'send either definition or toml');
  if (hasDefinition) {
    const def = body.definition;
    if (def === null || typeof def !== 'object' || Array.isArray(def)) throw new HttpError(400, 'definition must be an object');
    return def;
  }
  if (typeof body.toml !== 'string' || body.toml === '') throw new HttpError(400, 'missing field toml');
  try {
    return parseNpcToml(body.toml);
  } catch (failure) {
    throw new HttpError(422, `toml: ${failure.message}`);
  }
}

function checkRevision(drafts, id, body) {
  if (!('expected_revision' in body)) return;
  const current = drafts.revision(id);
  if (body.expected_revision !== current) {
    throw new HttpError(409, `revision conflict: npc ${id} is at ${current}, not ${body.expected_revision || '(none)'}`);
  }
}

export function registerNpcRoutes(router, state) {
  const drafts = () => state.npcs;
  router.get(NPCS, (ctx) => {
    staff(state, ctx);
    const entries = drafts().ids().map((id) => ({
      id,
      name: drafts().definition(id).identity?.name ?? '',
      draft_status: drafts().hasDraft(id) ? 'staged' : 'live',
      ...(drafts().hasDraft(id) ? { draft_revision: drafts().revision(id) } : {}),
    }));
    return jsonAnswer(200, listAnswer(ctx, entries));
  });
  router.get(`${NPCS}/schema`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, NpcDrafts.schema());
  });
  router.get(`${NPCS}/staging`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, drafts().queue());
  });
  router.get(`${NPCS}/:id`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, drafts().detail(knownId(ctx, drafts())));
  });
  router.post(`${NPCS}/:id/validate`, (ctx) => {
    staff(state, ctx);
    const id = knownId(ctx, drafts());
    return jsonAnswer(200, drafts().validation(id, bodyDefinition(objectBody(ctx))));
  });
  router.put(`${NPCS}/:id`, (ctx) => {
    const account = staff(state, ctx);
    const id = knownId(ctx, drafts());
    const body = objectBody(ctx);
    checkRevision(drafts(), id, body);
    const def = bodyDefinition(body);
    const refused = drafts().validation(id, def).issues.find((issue) => issue.severity === 'error');
    if (refused) throw new HttpError(422, `${refused.path}: ${refused.message}`);
    const sha = drafts().save(id, def, account);
    return jsonAnswer(200, drafts().detail(id, { vcs_sha: sha }));
  });
  router.delete(`${NPCS}/:id/staging`, (ctx) => {
    staff(state, ctx);
    const id = knownId(ctx, drafts());
    const body = objectBody(ctx);
    if (!drafts().hasDraft(id)) throw new HttpError(404, `npc ${id} has no draft`);
    checkRevision(drafts(), id, body);
    const sha = drafts().reset(id);
    return jsonAnswer(200, drafts().detail(id, { vcs_sha: sha }));
  });
}
