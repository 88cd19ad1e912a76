// The studio's catalogue routes under /api/launcher/admin/cache: lists and
// definitions (items, locs, sequences, interfaces, models, textures), animation
// archives, media sprites, the content history with revert, the deploy protocol, the
// reference cache and model imports; and the player avatar under /api/player.
// Every cache route needs a live bearer token of an account with the cache manager
// permission; the avatar is public.

import { HttpError, answer, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { pngImage } from '../lib/images.mjs';
import { StudioState, historyPath, parseHistoryPath } from '../lib/studio.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

export const CACHE_BASE = `${LAUNCHER_API_BASE}/admin/cache`;
export const CACHE_PERMISSION = 'game.cachemanager';
const MAX_REFERENCE_ID = 131069;

export function staff(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (!account.permissions.includes(CACHE_PERMISSION)) throw new HttpError(403, 'forbidden');
  return account;
}

export function idParam(ctx, name = 'id') {
  const text = ctx.params[name];
  if (!/^\d{1,9}$/.test(text)) throw new HttpError(400, `invalid ${name}`);
  return Number(text);
}

export function objectBody(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

// Page and per exactly as asked; the services' own defaults when absent.
export function listAnswer(ctx, entries) {
  const search = (ctx.query.get('search') ?? '').toLowerCase();
  const page = Number(ctx.query.get('page') ?? 1);
  const per = Number(ctx.query.get('per') ?? 200);
  const found = entries.filter((e) => !search || e.name.toLowerCase().includes(search));
  const start = Math.max(0, (page - 1) * per);
  return { total: found.length, page, per, items: found.slice(start, start + Math.max(0, per)) };
}

// `key = "text"` and `key = number` lines of a TOML text; enough for the fixtures.
function tomlFields(text) {
  const fields = {};
  for (const line of text.split('\n')) {
    const match = /^\s*([A-Za-z_][\w]*)\s*=\s*(.+?)\s*$/.exec(line);
    if (!match) continue;
    try {
      fields[match[1]] = JSON.parse(match[2]);
    } catch {
      fields[match[1]] = match[2];
    }
  }
  return fields;
}

function saveAnswer(id, text, fields) {
  return { id, size: Buffer.byteLength(text), sha256: StudioState.digest(text), fields };
}

function registerDefinitions(router, state, kind, folder) {
  const studio = () => state.studio;
  router.get(`${CACHE_BASE}/${folder}`, (ctx) => {
    staff(state, ctx);
    const entries = studio().definitionIds(kind).map((id) => ({ id, name: studio().kinds[kind].current(id).fields.name ?? '' }));
    return jsonAnswer(200, listAnswer(ctx, entries));
  });
  router.get(`${CACHE_BASE}/${folder}/:id`, (ctx) => {
    staff(state, ctx);
    const id = idParam(ctx);
    const record = studio().kinds[kind].current(id);
    if (!record) throw new HttpError(404, `${kind} ${id} not found`);
    return jsonAnswer(200, { id, toml: record.toml, fields: record.fields });
  });
  router.put(`${CACHE_BASE}/${folder}/:id`, (ctx) => {
    staff(state, ctx);
    const id = idParam(ctx);
    const body = objectBody(ctx);
    if (typeof body.toml !== 'string' || body.toml === '') throw new HttpError(400, 'missing field toml');
    const fields = { ...(studio().kinds[kind].current(id)?.fields ?? {}), ...tomlFields(body.toml), id };
    studio().save(kind, id, { toml: body.toml, fields });
    return jsonAnswer(200, saveAnswer(id, body.toml, fields));
  });
}

function registerInterfaces(router, state) {
  router.get(`${CACHE_BASE}/interfaces`, (ctx) => {
    staff(state, ctx);
    const publisher = state.studio.kinds.interface;
    const entryOf = ({ id, parent, type, label, width, height, has_children: hasChildren }) => ({
      id, parent, type, label, width, height, has_children: hasChildren, name: label,
    });
    let entries = state.studio.definitionIds('interface').map((id) => entryOf(publisher.current(id)));
    const parent = ctx.query.get('parent');
    const type = ctx.query.get('type');
    if (parent !== null) entries = entries.filter((e) => String(e.parent) === parent);
    if (type !== null) entries = entries.filter((e) => String(e.type) === type);
    // A root has no parent, or names itself.
    if (ctx.query.get('top_level') === '1') entries = entries.filter((e) => e.parent === -1 || e.parent === e.id);
    const list = listAnswer(ctx, entries);
    list.items = list.items.map((entry) => {
      const copy = { ...entry };
      delete copy.name;
      return copy;
    });
    return jsonAnswer(200, list);
  });
  // Any id reaches the route; one that isn't a known interface is not found.
  router.get(`${CACHE_BASE}/interfaces/:id`, (ctx) => {
    staff(state, ctx);
    const record = /^\d+$/.test(ctx.params.id) ? state.studio.kinds.interface.current(ctx.params.id) : null;
    if (!record) throw new HttpError(404, `interface ${ctx.params.id} not found`);
    return jsonAnswer(200, { id: record.id, json: JSON.stringify(record.def), def: record.def });
  });
  router.put(`${CACHE_BASE}/interfaces/:id`, (ctx) => {
    staff(state, ctx);
    const id = idParam(ctx);
    const body = objectBody(ctx);
    let def;
    try {
      def = JSON.parse(body.json);
    } catch {
      throw new HttpError(422, 'interface json does not parse');
    }
    const current = state.studio.kinds.interface.current(id);
    if (!current) throw new HttpError(404, `interface ${id} not found`);
    state.studio.save('interface', id, { ...current, label: def.label ?? current.label, def });
    return jsonAnswer(200, saveAnswer(id, body.json, def));
  });
}

function registerMedia(router, state) {
  router.get(`${CACHE_BASE}/models`, (ctx) => {
    staff(state, ctx);
    const models = state.studio.models;
    const ids = [...new Set([...models.liveIds(), ...models.draftIds()])].map(Number).sort((a, b) => a - b);
    return jsonAnswer(200, listAnswer(ctx, ids.map((id) => ({ id, name: models.current(id).name }))));
  });
  // "/models/12" is the model's record, "/models/12.dat" its file.
  router.get(`${CACHE_BASE}/models/:file`, (ctx) => {
    staff(state, ctx);
    const match = /^(\d{1,9})(\.dat)?$/.exec(ctx.params.file);
    const model = match && state.studio.models.current(match[1]);
    if (!model) throw new HttpError(404, 'model not found');
    if (match[2]) return answer(200, model.bytes, { 'content-type': 'application/octet-stream' });
    return jsonAnswer(200, { id: Number(match[1]), size: model.bytes.length, trailer: model.trailer ?? null });
  });
  router.get(`${CACHE_BASE}/media-sprites/:name`, (ctx) => {
    staff(state, ctx);
    if (!/^[\w .-]{1,64}$/.test(ctx.params.name) || /^\.+$/.test(ctx.params.name)) {
      throw new HttpError(404, 'sprite not found');
    }
    return answer(200, pngImage(4, 4, ctx.params.name.length), { 'content-type': 'image/png' });
  });
  router.get(`${CACHE_BASE}/anim-frames/:archive`, (ctx) => {
    staff(state, ctx);
    const archive = state.studio.animArchives.get(String(idParam(ctx, 'archive')));
    if (!archive) throw new HttpError(404, 'archive not found');
    return jsonAnswer(200, archive);
  });
  router.get(`${CACHE_BASE}/seq-usedby/:seq`, (ctx) => {
    staff(state, ctx);
    const seq = idParam(ctx, 'seq');
    return jsonAnswer(200, state.studio.seqUsedBy.get(String(seq)) ?? { seq, npcs: [], locs: [] });
  });
}

function registerHistory(router, state) {
  router.get(`${CACHE_BASE}/vcs/log`, (ctx) => {
    staff(state, ctx);
    const limit = Number(ctx.query.get('limit') ?? 30);
    if (!Number.isInteger(limit) || limit < 1 || limit > 50) throw new HttpError(400, 'invalid limit');
    return jsonAnswer(200, state.studio.history.page({
      limit, cursor: ctx.query.get('cursor') ?? '', path: ctx.query.get('path') ?? '',
    }));
  });
  router.post(`${CACHE_BASE}/vcs/revert`, (ctx) => {
    staff(state, ctx);
    const { sha, path } = objectBody(ctx);
    const history = state.studio.history;
    const commit = typeof sha === 'string' ? history.find(sha) : null;
    const target = typeof path === 'string' ? parseHistoryPath(path) : null;
    const refuse = (error) => jsonAnswer(200, { ok: false, head: history.head, error });
    if (!commit) return refuse('unknown commit');
    if (!target || !commit.files.includes(path)) return refuse(`${path} is not part of that commit`);
    const before = commit.before[path];
    if (!before) return refuse(`no earlier state of ${path}`);
    state.studio.kinds[target.kind].stage(target.id, before);
    history.commit(`revert ${path} to before ${commit.sha.slice(0, 7)}`, [path], {});
    return jsonAnswer(200, { ok: true, head: history.head });
  });
}

const DEPLOY_KINDS = ['item', 'loc', 'seq', 'interface', 'npc'];

function deployScope(body) {
  if (typeof body.type !== 'string' || !DEPLOY_KINDS.includes(body.type)) throw new HttpError(400, 'unknown type');
  if (!Array.isArray(body.ids) || !body.ids.every(Number.isInteger)) throw new HttpError(400, 'ids must be integers');
  return { kind: body.type, ids: body.ids };
}

function deployAnswer(plan, extra = {}) {
  const blocked = Object.entries(plan.gates).filter(([, passed]) => !passed).map(([name]) => name);
  return {
    ok: true,
    destructive: false,
    published: false,
    refused: false,
    safe_to_publish: plan.safe_to_publish,
    pending_edits: plan.pending_edits,
    changed_ids: plan.changed_ids.map(Number),
    gates: plan.gates,
    live_archive_sha256: plan.live_sha256,
    planned_archive_sha256: plan.planned_sha256,
    live_archive_size: 4096,
    planned_archive_size: 4096 + 64 * plan.pending_edits,
    live_manifest_sha256: StudioState.digest(['manifest', plan.live_sha256]),
    planned_manifest_sha256: StudioState.digest(['manifest', plan.planned_sha256]),
    manifest: { files: plan.ids.length, revision: plan.revision },
    plan_token: plan.plan_token,
    plan_expires_at: plan.expires_at,
    runtime: { builder: 'emulator', revision: plan.revision },
    ...(blocked.length ? { publish_blocker: `gate failed: ${blocked.join(', ')}` } : {}),
    exit_code: 0,
    elapsed_ms: 1,
    ...extra,
  };
}

function registerDeploy(router, state) {
  router.post(`${CACHE_BASE}/deploy/preview`, (ctx) => {
    staff(state, ctx);
    const { kind, ids } = deployScope(objectBody(ctx));
    return jsonAnswer(200, deployAnswer(state.studio.kinds[kind].preview(ids)));
  });
  router.post(`${CACHE_BASE}/deploy/publish`, (ctx) => {
    staff(state, ctx);
    const body = objectBody(ctx);
    const { kind, ids } = deployScope(body);
    if (body.confirm !== true) throw new HttpError(400, 'confirm must be true');
    if (ids.length === 0) throw new HttpError(400, 'no ids to publish');
    const publisher = state.studio.kinds[kind];
    const planned = 'plan_token' in body;
    const refusal = publisher.refusal(ids, body.plan_token, { requireToken: planned });
    if (refusal) throw new HttpError(409, refusal);
    const plan = publisher.preview(ids);
    if (!plan.safe_to_publish) return jsonAnswer(200, deployAnswer(plan, { refused: true, plan_token: '' }));
    const applied = publisher.publish(ids);
    for (const id of applied) state.studio.history.commit(`publish ${historyPath(kind, id)}`, [historyPath(kind, id)]);
    return jsonAnswer(200, deployAnswer(plan, { published: true, plan_token: '' }));
  });
}

function referenceList(ctx, reference) {
  const entries = [...reference.objects.values()].map(({ fields }) => ({ id: fields.id, name: fields.name }));
  return { ...listAnswer(ctx, entries), fetched_at: reference.fetchedAt, config_sha256: reference.configSha256 };
}

function referenceId(ctx, what) {
  const id = idParam(ctx);
  if (id > MAX_REFERENCE_ID) throw new HttpError(400, `invalid ${what} id`);
  return id;
}

function registerReference(router, state) {
  router.get(`${CACHE_BASE}/reference/objects`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, referenceList(ctx, state.studio.reference));
  });
  router.get(`${CACHE_BASE}/reference/objects/:id`, (ctx) => {
    staff(state, ctx);
    const id = referenceId(ctx, 'object');
    const object = state.studio.reference.objects.get(String(id));
    if (!object) throw new HttpError(404, 'object not found');
    return jsonAnswer(200, { id, toml: object.toml, fields: object.fields });
  });
  router.post(`${CACHE_BASE}/reference/refresh`, (ctx) => {
    staff(state, ctx);
    objectBody(ctx);
    state.studio.reference.fetchedAt = new Date().toISOString();
    return jsonAnswer(200, referenceList({ query: new URLSearchParams() }, state.studio.reference));
  });
  router.get(`${CACHE_BASE}/reference/models/:id`, (ctx) => {
    staff(state, ctx);
    const mesh = state.studio.reference.models.get(String(referenceId(ctx, 'model')));
    if (!mesh) throw new HttpError(404, 'model not found');
    return jsonAnswer(200, mesh);
  });
}

function registerModelImports(router, state) {
  router.post(`${CACHE_BASE}/model-imports/preview`, (ctx) => {
    staff(state, ctx);
    const body = objectBody(ctx);
    const { reference, models } = state.studio;
    const object = reference.objects.get(String(body.source_object_id));
    if (!object || !object.fields.modelIds.includes(body.source_model_id)) {
      throw new HttpError(422, 'the object has no such model');
    }
    if (body.mode !== 'new' && body.mode !== 'replace') throw new HttpError(400, 'invalid mode');
    if ((body.mode === 'replace') !== ('target_model_id' in body)) throw new HttpError(400, 'target_model_id only with replace');
    const existingIds = [...new Set([...models.liveIds(), ...models.draftIds()])].map(Number);
    const target = body.mode === 'replace' ? body.target_model_id : Math.max(...existingIds) + 1;
    if (body.mode === 'replace' && !models.current(target)) throw new HttpError(404, 'target model not found');
    const source = reference.models.get(String(body.source_model_id));
    const converted = { name: `${object.fields.name} model ${body.source_model_id}`, bytes: Buffer.from(JSON.stringify(source)) };
    const existing = models.current(target);
    const identical = Boolean(existing) && existing.bytes.equals(converted.bytes);
    models.stage(target, converted);
    const plan = models.preview([target]);
    state.studio.modelImports.set(plan.plan_token, target);
    return jsonAnswer(200, {
      safe_to_publish: plan.safe_to_publish,
      plan_token: plan.plan_token,
      source_object_id: body.source_object_id,
      source_model_id: body.source_model_id,
      target_model_id: target,
      mode: body.mode,
      source_name: object.fields.name,
      sha256: StudioState.digest(converted.bytes.toString('base64')),
      identical,
      mesh: { ...source, id: target },
      existing_mesh: body.mode === 'replace' ? { ...source, id: target, positions: source.positions.map((v) => v / 2) } : null,
    });
  });
  router.post(`${CACHE_BASE}/model-imports/publish`, (ctx) => {
    staff(state, ctx);
    const body = objectBody(ctx);
    if (body.confirm !== true) throw new HttpError(400, 'confirm must be true');
    const target = state.studio.modelImports.get(body.plan_token);
    if (target === undefined) throw new HttpError(409, 'unknown plan token');
    const refusal = state.studio.models.refusal([target], body.plan_token);
    if (refusal) throw new HttpError(409, refusal);
    const applied = state.studio.models.publish([target]);
    state.studio.modelImports.clear();
    const model = state.studio.models.live(target);
    return jsonAnswer(200, {
      published: true, target_model_id: target, source_model_id: JSON.parse(model.bytes).id,
      sha256: StudioState.digest(model.bytes.toString('base64')), files_changed: applied.length,
    });
  });
}

function registerAvatar(router) {
  router.get('/api/player/:name/avatar', (ctx) => {
    const type = ctx.query.get('type') ?? 'both';
    if (!['both', 'full', 'head'].includes(type)) throw new HttpError(400, 'invalid type');
    if (ctx.params.name.toLowerCase() !== 'demostaff') throw new HttpError(404, 'player not found');
    const models = (ids) => ({ modelIds: ids, recolorOriginal: [6798], recolorTarget: [8741] });
    return jsonAnswer(200, {
      username: 'DemoStaff',
      gender: 'male',
      // Models the emulated cache serves, so the avatar can be drawn.
      ...(type !== 'head' ? { full: { ...models([4, 5, 7]), parts: [{ modelId: 4, slot: 0, source: 'kit', sourceId: 0, recolorOriginal: [], recolorTarget: [], translateX: 0, translateY: 0, translateZ: 0 }] } } : {}),
      ...(type !== 'full' ? { head: models([7]) } : {}),
    });
  });
}

export function registerStudioRoutes(router, state) {
  registerDefinitions(router, state, 'item', 'items');
  registerDefinitions(router, state, 'loc', 'locs');
  registerDefinitions(router, state, 'seq', 'seqs');
  registerInterfaces(router, state);
  registerMedia(router, state);
  registerHistory(router, state);
  registerDeploy(router, state);
  registerReference(router, state);
  registerModelImports(router, state);
  registerAvatar(router);
}
