// The texture editor's routes under /api/launcher/admin/cache/textures: the slot
// list (also the catalogue's simple list), a slot's detail and images, saving and
// discarding a draft pinned to the revision the editor saw, and the plan/publish
// pair. Staff only, like every cache route.

import { HttpError, answer, jsonAnswer } from '../lib/answer.mjs';
import { decodeTextureUpload } from '../lib/textures.mjs';
import { CACHE_BASE, staff } from './studio.mjs';

const BASE = `${CACHE_BASE}/textures`;
const FILTERS = {
  '': () => true,
  all: () => true,
  images: (entry) => entry.has_image,
  drafts: (entry) => entry.draft_status !== 'live',
  missing: (entry) => !entry.has_image,
};

function slotOf(textures, ctx) {
  const text = ctx.params.slot;
  const slot = /^\d{1,5}$/.test(text) ? Number(text) : -1;
  if (slot < 0 || slot > 65535) throw new HttpError(400, 'invalid texture slot');
  if (!textures.slots.current(slot)) throw new HttpError(404, `texture ${slot} not found`);
  return slot;
}

function objectBody(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

function checkRevision(textures, slot, body) {
  if (body.revision !== textures.revision(slot)) throw new HttpError(409, 'revision conflict: reload the texture');
}

export function registerTextureRoutes(router, state) {
  const textures = () => state.textures;
  router.get(BASE, (ctx) => {
    staff(state, ctx);
    const filter = FILTERS[ctx.query.get('filter') ?? ''];
    if (!filter) throw new HttpError(400, 'invalid filter');
    const search = (ctx.query.get('search') ?? '').toLowerCase();
    const page = Number(ctx.query.get('page') ?? 1);
    const per = Number(ctx.query.get('per') ?? 60);
    const found = textures().ids().map((id) => textures().entry(id))
      .filter((e) => filter(e) && (!search || e.name.includes(search) || String(e.id) === search));
    const start = Math.max(0, (page - 1) * per);
    return jsonAnswer(200, { total: found.length, page, per, items: found.slice(start, start + Math.max(0, per)) });
  });
  router.get(`${BASE}/:slot`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, textures().detail(slotOf(textures(), ctx)));
  });
  router.get(`${BASE}/:slot/image.png`, (ctx) => {
    staff(state, ctx);
    const slot = slotOf(textures(), ctx);
    const live = ctx.query.get('live');
    if (live !== 'true' && live !== 'false') throw new HttpError(400, 'live must be true or false');
    const record = live === 'true' ? textures().slots.live(slot) : textures().slots.current(slot);
    if (!record?.png) throw new HttpError(404, `texture ${slot} has no image`);
    return answer(200, record.png, { 'content-type': 'image/png' });
  });
  router.put(`${BASE}/:slot`, (ctx) => {
    staff(state, ctx);
    const slot = slotOf(textures(), ctx);
    const body = objectBody(ctx);
    checkRevision(textures(), slot, body);
    const refusal = textures().fieldsRefusal(body.fields);
    if (refusal) throw new HttpError(422, refusal);
    let png = null;
    if (body.png !== '') {
      const upload = decodeTextureUpload(body.png);
      if (upload.error) throw new HttpError(422, upload.error);
      png = upload.bytes;
    }
    textures().stage(slot, body.fields, png);
    return jsonAnswer(200, textures().detail(slot));
  });
  router.delete(`${BASE}/:slot/draft`, (ctx) => {
    staff(state, ctx);
    const slot = slotOf(textures(), ctx);
    checkRevision(textures(), slot, objectBody(ctx));
    textures().slots.discard(slot);
    return jsonAnswer(200, textures().detail(slot));
  });
  router.post(`${BASE}/:slot/preview`, (ctx) => {
    staff(state, ctx);
    const slot = slotOf(textures(), ctx);
    checkRevision(textures(), slot, objectBody(ctx));
    return jsonAnswer(200, textures().plan(slot));
  });
  router.post(`${BASE}/:slot/publish`, (ctx) => {
    staff(state, ctx);
    const slot = slotOf(textures(), ctx);
    const body = objectBody(ctx);
    if (body.confirm !== true) throw new HttpError(400, 'confirm must be true');
    const refusal = textures().slots.refusal([slot], body.plan_token);
    if (refusal) throw new HttpError(409, refusal);
    return jsonAnswer(200, textures().publish(slot));
  });
}
