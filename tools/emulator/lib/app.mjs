// The request pipeline shared by every route: count, read the body, record, pick a
// queued fault, ask the route for its answer and deliver it. Control requests skip
// the counters, the recording and the faults, so scripting the emulator never
// disturbs what a test measures.

import { HttpError, errorAnswer, readBody } from './answer.mjs';
import { deliver } from './delivery.mjs';
import { sourceAnswer, tamperedAnswer } from './faults.mjs';
import { Router } from './router.mjs';
import { registerAssetRoutes } from '../routes/assets.mjs';
import { CONTROL_PREFIX, registerControlRoutes } from '../routes/control.mjs';
import { registerDefinitionRoutes } from '../routes/definitions.mjs';
import { registerIdentityRoutes } from '../routes/identity.mjs';
import { registerLauncherRoutes } from '../routes/launcher.mjs';
import { registerLogIngestRoutes } from '../routes/log-ingest.mjs';
import { registerLogUploadRoutes } from '../routes/log-upload.mjs';
import { registerMapRoutes } from '../routes/map.mjs';
import { registerNpcRoutes } from '../routes/npcs.mjs';
import { registerDropRoutes } from '../routes/npc-drops.mjs';
import { registerPlacementRoutes } from '../routes/npc-placements.mjs';
import { registerReleaseRoutes } from '../routes/releases.mjs';
import { registerRepackRoutes } from '../routes/repack.mjs';
import { registerRuntimeRoutes } from '../routes/runtimes.mjs';
import { registerServerAdminRoutes } from '../routes/server-admin.mjs';
import { registerSpotifyRoutes } from '../routes/spotify.mjs';
import { registerStoreRoutes } from '../routes/stores.mjs';
import { registerSpriteRoutes } from '../routes/sprites.mjs';
import { registerStudioRoutes } from '../routes/studio.mjs';
import { registerTextureRoutes } from '../routes/textures.mjs';
import { registerSupportControlRoutes, registerSupportRoutes } from '../routes/support.mjs';

// Uploads (logs, screenshots, reports) stay well below this.
export const REQUEST_BODY_LIMIT = 64 * 1024 * 1024;

export function buildRouter(state) {
  const router = new Router();
  registerControlRoutes(router, state);
  registerLauncherRoutes(router, state);
  registerReleaseRoutes(router, state);
  registerRuntimeRoutes(router, state);
  registerIdentityRoutes(router, state);
  registerLogIngestRoutes(router, state);
  registerLogUploadRoutes(router, state);
  registerMapRoutes(router);
  registerAssetRoutes(router, state);
  registerServerAdminRoutes(router, state);
  registerSpotifyRoutes(router, state);
  registerRepackRoutes(router, state);
  registerStudioRoutes(router, state);
  registerNpcRoutes(router, state);
  registerDefinitionRoutes(router, state);
  registerStoreRoutes(router, state);
  registerTextureRoutes(router, state);
  registerSpriteRoutes(router, state);
  registerDropRoutes(router, state);
  registerPlacementRoutes(router, state);
  registerSupportRoutes(router, state);
  registerSupportControlRoutes(router, state);
  return router;
}

export function isControlPath(pathname) {
  return pathname === CONTROL_PREFIX.slice(0, -1) || pathname.startsWith(CONTROL_PREFIX);
}

// The TCP socket under a TLS one: connections are counted when TCP accepts them,
// before any TLS exists.
function tcpSocketOf(req) {
  return req.socket._parent ?? req.socket;
}

function makeContext(req, url, params, body) {
  return {
    method: req.method,
    target: req.url,
    pathname: url.pathname,
    query: url.searchParams,
    params,
    headers: req.headers,
    body,
    text: () => body.toString('utf8'),
    json: () => {
      if (body.length === 0) throw new HttpError(400, 'request body must be JSON');
      try {
        return JSON.parse(body.toString('utf8'));
      } catch (err) {
        throw new HttpError(400, `invalid JSON body: ${err.message}`);
      }
    },
  };
}

async function routeAnswer(router, req, url, body) {
  const found = router.resolve(req.method, url.pathname);
  if (found.answer) return found.answer;
  try {
    return await found.handler(makeContext(req, url, found.params, body));
  } catch (err) {
    if (err instanceof HttpError) return errorAnswer(err.status, err.message);
    process.stderr.write(`emulator: ${req.method} ${req.url}: ${err.stack ?? err}\n`);
    return errorAnswer(500, `emulator: ${err.message}`);
  }
}

export function createRequestHandler(state) {
  const router = buildRouter(state);
  const handle = pipeline(state, router);

  // A failure past the routes (a socket gone mid-write) must not end the emulator.
  return (req, res) => {
    handle(req, res).catch((err) => {
      process.stderr.write(`emulator: ${req.method} ${req.url}: ${err.stack ?? err}\n`);
      res.socket?.destroy();
    });
  };
}

function pipeline(state, router) {
  return async (req, res) => {
    // Only the path matters; the host part of this base is never looked at.
    const url = new URL(req.url, 'https://emulator.invalid');
    const control = isControlPath(url.pathname);
    // Named in the report of a stalled event loop (server.mjs).
    state.lastRequest = `${req.method} ${url.pathname}`;
    const connection = state.traffic.onRequest(tcpSocketOf(req), control);

    let body = Buffer.alloc(0);
    let refusal = null;
    try {
      body = await readBody(req, REQUEST_BODY_LIMIT);
    } catch (err) {
      refusal = err instanceof HttpError ? errorAnswer(err.status, err.message)
        : errorAnswer(400, `request body: ${err.message}`);
    }

    if (!control) {
      state.traffic.record({
        connection,
        method: req.method,
        path: req.url,
        headers: { ...req.headers },
        body: body.toString('utf8'),
      });
    }
    if (refusal) {
      await deliver(res, refusal);
      return;
    }

    const fault = control ? null : state.faults.take(req.method, req.url, url.pathname);
    if (fault?.delivery.kind === 'drop' && fault.delivery.at === 'before-headers') {
      await deliver(res, null, fault.delivery);
      return;
    }
    const reply = fault && fault.source.kind !== 'route'
      ? sourceAnswer(fault.source)
      : await routeAnswer(router, req, url, body);
    await deliver(res, fault?.tamper ? tamperedAnswer(reply) : reply, fault?.delivery);
  };
}
