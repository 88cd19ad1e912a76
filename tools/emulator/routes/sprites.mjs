// The sprite editor's routes under /api/launcher/admin/cache/sprite-groups: the
// group list, a group's document, a frame as PNG, its live targets, and the editor's
// actions (save, discard, import, export, preview, publish). Like every cache route
// they need a live bearer token of an account with the cache manager permission.

import { createHash } from 'node:crypto';

import { HttpError, answer, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import {
  KEY_PATTERN, MAX_FRAMES, MAX_SIDE, documentProblem, frameRgba, quantiseImages,
} from '../lib/sprite-documents.mjs';
import { targetPath } from '../lib/sprite-groups.mjs';
import { decodePng, encodeRgbaPng } from '../lib/sprite-png.mjs';
import { CACHE_BASE, CACHE_PERMISSION } from './studio.mjs';

const BASE = `${CACHE_BASE}/sprite-groups`;
const RELOAD = 'Players see the new artwork after the client reloads its cache.';
// The emulator's own ".dat" stand-in: this tag, then the project as JSON.
const BINARY_TAG = 'TSG1';

function staff(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (!account.permissions.includes(CACHE_PERMISSION)) throw new HttpError(403, 'forbidden');
}

function keyParam(ctx) {
  const { key } = ctx.params;
  if (!KEY_PATTERN.test(key)) throw new HttpError(400, 'invalid sprite key');
  return key;
}

function objectBody(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

function checkedDocument(doc, key) {
  const problem = documentProblem(doc);
  if (problem) throw new HttpError(422, problem);
  if (key !== undefined && doc.key !== key) throw new HttpError(422, 'document key does not match the group');
  return doc;
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

function listEntry(sprites, key) {
  const doc = sprites.groups.current(key);
  const [idx, archive, file] = key.split('_').map(Number);
  return {
    ...(sprites.groups.draft(key) ? { status: 'draft' } : {}),
    key, idx, archive, file, frames: doc.frames.length, maxWidth: doc.maxWidth, maxHeight: doc.maxHeight,
  };
}

function detail(sprites, key) {
  const doc = sprites.groups.current(key);
  if (!doc) throw new HttpError(404, `sprite group ${key} not found`);
  return {
    document: doc,
    revision: sprites.revision(key),
    status: sprites.groups.draft(key) ? 'draft' : 'source',
    key,
    toml: `key = "${key}"\nframes = ${doc.frames.length}\nwidth = ${doc.maxWidth}\nheight = ${doc.maxHeight}\n`,
    frames: doc.frames.map((_, i) => i),
  };
}

function framePng(doc, index) {
  const frame = doc.frames[index];
  if (!frame) throw new HttpError(404, 'frame not found');
  return encodeRgbaPng(frame.width, frame.height, frameRgba(doc, frame));
}

// Every frame side by side on one PNG, each at its own width and the tallest height.
function sheetPng(doc) {
  const width = doc.frames.reduce((sum, f) => sum + f.width, 0);
  const height = Math.max(...doc.frames.map((f) => f.height));
  const rgba = new Uint8Array(width * height * 4);
  let left = 0;
  for (const frame of doc.frames) {
    const pixels = frameRgba(doc, frame);
    for (let y = 0; y < frame.height; y += 1) {
      rgba.set(pixels.subarray(y * frame.width * 4, (y + 1) * frame.width * 4), (y * width + left) * 4);
    }
    left += frame.width;
  }
  return encodeRgbaPng(width, height, rgba);
}

function decodeImage(text) {
  try {
    return decodePng(Buffer.from(String(text), 'base64'));
  } catch (err) {
    throw new HttpError(422, `image: ${err.message}`);
  }
}

// The cells of a sprite sheet, left to right and top to bottom.
function sheetCells(image, sheet) {
  const { w, h, gap, margin } = sheet;
  const valid = [w, h].every((v) => Number.isInteger(v) && v >= 1 && v <= MAX_SIDE)
    && [gap, margin].every((v) => Number.isInteger(v) && v >= 0);
  if (!valid) throw new HttpError(422, 'invalid sheet dimensions');
  const cells = [];
  for (let top = margin; top + h <= image.height - margin; top += h + gap) {
    for (let left = margin; left + w <= image.width - margin; left += w + gap) {
      const rgba = new Uint8Array(w * h * 4);
      for (let y = 0; y < h; y += 1) {
        rgba.set(image.rgba.subarray(((top + y) * image.width + left) * 4, ((top + y) * image.width + left + w) * 4), y * w * 4);
      }
      cells.push({ width: w, height: h, rgba });
    }
  }
  if (cells.length === 0) throw new HttpError(422, 'the sheet holds no whole cell');
  return cells;
}

function importImages(body, key) {
  const doc = checkedDocument(body.document, key);
  if (!Array.isArray(body.images) || body.images.length === 0) throw new HttpError(422, 'no images');
  let images = body.images.map(decodeImage);
  if (body.sheet) images = images.flatMap((image) => sheetCells(image, body.sheet));
  const fitted = quantiseImages(doc.palette, images);
  const made = fitted.frames.map(({ width, height, indices, alpha }) => ({
    xOffset: 0, yOffset: 0, width, height, flags: alpha ? 2 : 0, indices, alpha,
  }));
  const selected = Number.isInteger(body.frame) && body.frame >= 0 && body.frame < doc.frames.length ? body.frame : 0;
  let frames;
  if (body.mode === 'replace-all') frames = made;
  else if (body.mode === 'append') frames = [...doc.frames, ...made];
  else if (body.mode === 'replace') frames = doc.frames.map((f, i) => (i === selected ? made[0] : f)).concat(made.slice(1));
  else throw new HttpError(422, 'mode must be replace, append or replace-all');
  if (frames.length > MAX_FRAMES) throw new HttpError(422, 'frame count out of range');
  // The canvas grows to hold the imported artwork.
  const next = {
    ...doc,
    palette: fitted.palette,
    frames,
    maxWidth: Math.max(doc.maxWidth, ...made.map((f) => f.width)),
    maxHeight: Math.max(doc.maxHeight, ...made.map((f) => f.height)),
  };
  return { document: checkedDocument(next), quantized: fitted.quantized };
}

function importBody(body, key) {
  if (body.images !== undefined) return importImages(body, key);
  if (body.project !== undefined) return { document: checkedDocument(body.project) };
  if (typeof body.binary === 'string') {
    const bytes = Buffer.from(body.binary, 'base64');
    if (bytes.toString('latin1', 0, BINARY_TAG.length) !== BINARY_TAG) throw new HttpError(422, 'not a sprite group binary');
    let doc;
    try {
      doc = JSON.parse(bytes.subarray(BINARY_TAG.length).toString('utf8'));
    } catch {
      throw new HttpError(422, 'not a sprite group binary');
    }
    return { document: checkedDocument({ ...doc, key }) };
  }
  if (body.archive !== undefined) throw new HttpError(422, 'project archives are not emulated');
  throw new HttpError(422, 'nothing to import');
}

function exportBody(body, key) {
  const doc = checkedDocument(body.document, key);
  const frame = Number.isInteger(body.frame) ? body.frame : 0;
  switch (body.format) {
    case 'png': return { name: `${key}_frame${frame}.png`, data: framePng(doc, frame).toString('base64') };
    case 'sheet': return { name: `${key}_sheet.png`, data: sheetPng(doc).toString('base64') };
    case 'json': return { name: `${key}.json`, data: Buffer.from(JSON.stringify(doc)).toString('base64') };
    case 'binary': return { name: `${key}.dat`, data: Buffer.from(BINARY_TAG + JSON.stringify(doc)).toString('base64') };
    case 'zip': throw new HttpError(422, 'project archives are not emulated');
    default: throw new HttpError(422, 'unknown export format');
  }
}

function previewBody(sprites, body, key) {
  const target = body.target;
  const doc = sprites.groups.current(key);
  if (!doc) throw new HttpError(404, `sprite group ${key} not found`);
  if (!target || !['named', 'texture'].includes(target.kind)) throw new HttpError(422, 'target kind must be named or texture');
  if (target.kind === 'named' && !/^[a-z0-9_-]{1,64}$/.test(target.name ?? '')) throw new HttpError(422, 'invalid sprite name');
  if (target.kind === 'texture' && !(Number.isInteger(target.id) && target.id >= 0 && target.id <= 65535)) {
    throw new HttpError(422, 'invalid texture id');
  }
  const id = target.kind === 'texture' ? `texture:${target.id}` : `named:${target.name}`;
  const png = framePng(doc, Number.isInteger(target.frame) ? target.frame : 0);
  const before = sprites.targets.live(id);
  sprites.targets.stage(id, { sha256: sha256(png) });
  const plan = sprites.targets.preview([id]);
  const path = targetPath(target);
  sprites.plans.set(plan.plan_token, { key, id, path });
  return {
    ...(before ? { before: before.sha256 } : {}),
    path, bytes: png.length, after: sha256(png), reload: RELOAD, plan_token: plan.plan_token,
  };
}

function publishBody(sprites, body, key) {
  if (body.confirm !== true) throw new HttpError(422, 'publishing needs "confirm": true');
  const plan = sprites.plans.get(body.plan_token);
  if (!plan || plan.key !== key) throw new HttpError(409, 'unknown plan token');
  const refusal = sprites.targets.refusal([plan.id], body.plan_token);
  if (refusal) throw new HttpError(409, refusal);
  sprites.targets.publish([plan.id]);
  sprites.plans.clear();
  sprites.backups += 1;
  return { path: plan.path, backup: `backups/${plan.path}.${sprites.backups}`, reload: RELOAD };
}

export function registerSpriteRoutes(router, state) {
  const sprites = () => state.sprites;
  router.get(BASE, (ctx) => {
    staff(state, ctx);
    const search = (ctx.query.get('search') ?? '').toLowerCase();
    const page = Number(ctx.query.get('page') ?? 1);
    const per = Number(ctx.query.get('per') ?? 200);
    const found = sprites().keys().filter((key) => key.includes(search));
    const start = Math.max(0, (page - 1) * per);
    return jsonAnswer(200, {
      total: found.length, page, per, items: found.slice(start, start + Math.max(0, per)).map((key) => listEntry(sprites(), key)),
    });
  });
  router.get(`${BASE}/:key`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, detail(sprites(), keyParam(ctx)));
  });
  router.get(`${BASE}/:key/frame/:png`, (ctx) => {
    staff(state, ctx);
    const key = keyParam(ctx);
    const match = /^(\d{1,4})\.png$/.exec(ctx.params.png);
    const doc = sprites().groups.current(key);
    if (!doc || !match) throw new HttpError(404, 'frame not found');
    return answer(200, framePng(doc, Number(match[1])), { 'content-type': 'image/png' });
  });
  router.get(`${BASE}/:key/targets`, (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, sprites().liveTargets(keyParam(ctx)));
  });
  router.put(`${BASE}/:key`, (ctx) => {
    staff(state, ctx);
    const key = keyParam(ctx);
    const body = objectBody(ctx);
    const exists = sprites().groups.current(key) !== undefined;
    if (body.revision === 'new' ? exists : body.revision !== sprites().revision(key) || !exists) {
      throw new HttpError(409, exists ? 'the group changed since it was opened' : 'sprite group not found');
    }
    sprites().groups.stage(key, checkedDocument(body.document, key));
    return jsonAnswer(200, { key, status: 'draft', revision: sprites().bump(key) });
  });
  router.delete(`${BASE}/:key/draft`, (ctx) => {
    staff(state, ctx);
    const key = keyParam(ctx);
    const body = objectBody(ctx);
    if (body.revision !== sprites().revision(key)) throw new HttpError(409, 'the group changed since it was opened');
    sprites().groups.discard(key);
    const revision = sprites().bump(key);
    const source = sprites().groups.live(key);
    return jsonAnswer(200, source ? { document: source, revision } : { status: 'discarded' });
  });
  const actions = {
    import: (ctx, key) => importBody(objectBody(ctx), key),
    export: (ctx, key) => exportBody(objectBody(ctx), key),
    preview: (ctx, key) => previewBody(sprites(), objectBody(ctx), key),
    publish: (ctx, key) => publishBody(sprites(), objectBody(ctx), key),
  };
  for (const [name, run] of Object.entries(actions)) {
    router.post(`${BASE}/:key/${name}`, (ctx) => {
      staff(state, ctx);
      return jsonAnswer(200, run(ctx, keyParam(ctx)));
    });
  }
}
