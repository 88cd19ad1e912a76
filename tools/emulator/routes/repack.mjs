// The cache build routes under /api/launcher/admin/cache/sprite-groups/repack:
// the build list, start, status, delete and download of a build, and the raw
// import (begin, batches of files, finish, abort, clear). Staff only, like every
// cache route. The control route /__emulator/repack tunes the emulated builds.

import { HttpError, answer, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { CACHE_BASE, CACHE_PERMISSION } from './studio.mjs';

export const REPACK_BASE = `${CACHE_BASE}/sprite-groups/repack`;
// A build up to this size is answered from memory, so the fault queue can cut
// or change it like any answer; a larger one streams.
const IN_MEMORY_LIMIT = 64 * 1024 * 1024;

function staff(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (!account.permissions.includes(CACHE_PERMISSION)) throw new HttpError(403, 'forbidden');
}

function objectBody(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

function downloadAnswer(build) {
  const headers = { 'content-type': 'application/zip', 'x-talvo-sha256': build.sha256 };
  if (build.bytes <= IN_MEMORY_LIMIT) return answer(200, Buffer.concat([...build.pieces()]), headers);
  return { status: 200, headers, body: Buffer.alloc(0), stream: { length: build.bytes, pieces: build.pieces } };
}

export function registerRepackRoutes(router, state) {
  const route = (handler) => (ctx) => {
    staff(state, ctx);
    return jsonAnswer(200, handler(ctx));
  };
  const repack = () => state.repack;

  router.get(REPACK_BASE, route(() => repack().list()));
  router.post(REPACK_BASE, route(() => repack().start()));
  router.delete(`${REPACK_BASE}/raw`, route(() => repack().clearRaw()));
  router.delete(`${REPACK_BASE}/raw/:id`, route((ctx) => repack().abortImport(ctx.params.id)));
  router.post(`${REPACK_BASE}/begin-import`, route(() => repack().beginImport()));
  router.post(`${REPACK_BASE}/import-files`, route((ctx) => repack().importFiles(objectBody(ctx))));
  router.post(`${REPACK_BASE}/finish-import`, route((ctx) => repack().finishImport(objectBody(ctx))));
  router.get(`${REPACK_BASE}/:id`, route((ctx) => repack().view(repack().find(ctx.params.id))));
  router.delete(`${REPACK_BASE}/:id`, route((ctx) => repack().remove(ctx.params.id)));
  router.get(`${REPACK_BASE}/:id/download`, (ctx) => {
    staff(state, ctx);
    return downloadAnswer(repack().download(ctx.params.id));
  });

  // {stepMs, cacheBytes, failBatch, failBuild}: any of them; answers the settings.
  router.post('/__emulator/repack', (ctx) => jsonAnswer(200, repack().configure(objectBody(ctx))));
  router.get('/__emulator/repack', () => jsonAnswer(200, {
    settings: repack().settings, raw: [...repack().raw.keys()], sessions: [...repack().sessions.keys()],
    builds: repack().jobs.map((job) => repack().view(job)),
  }));
}
