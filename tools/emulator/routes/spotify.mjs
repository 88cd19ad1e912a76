// The Spotify accounts service (/authorize, /api/token) and the Web API (/v1/me,
// /v1/me/player and its controls) as the music view uses them, with album art under
// /spotify-art/. Control: GET /__emulator/spotify for what happened, PUT to script
// the next steps ({"deny", "rotate_refresh", "access_ttl", "active", "playing",
// "display_name"}).
//
// A 403 with a long body, a refused refresh or a slow token endpoint come from the
// fault queue like any other answer.

import { HttpError, answer, errorAnswer, jsonAnswer } from '../lib/answer.mjs';
import { pngImage } from '../lib/images.mjs';
import { SPOTIFY_REDIRECT_URI } from '../lib/spotify.mjs';

function form(ctx) {
  if (!/^application\/x-www-form-urlencoded\b/.test(ctx.headers['content-type'] ?? '')) {
    throw new HttpError(400, 'token requests are form-encoded');
  }
  return Object.fromEntries(new URLSearchParams(ctx.text()));
}

function authorized(state, ctx) {
  if (!state.spotify.validAccess(ctx.headers.authorization)) {
    return jsonAnswer(401, { error: { status: 401, message: 'The access token expired' } });
  }
  return null;
}

function registerControl(router, state) {
  router.get('/__emulator/spotify', () => jsonAnswer(200, state.spotify.summary()));
  router.put('/__emulator/spotify', (ctx) => {
    const body = ctx.json();
    if (body === null || typeof body !== 'object' || Array.isArray(body)) {
      throw new HttpError(400, 'request body must be a JSON object');
    }
    const s = state.spotify;
    if (typeof body.deny === 'string') s.deny = body.deny;
    if (typeof body.rotate_refresh === 'boolean') s.rotateRefresh = body.rotate_refresh;
    if (Number.isInteger(body.access_ttl)) s.accessTtl = body.access_ttl;
    if (typeof body.active === 'boolean') s.active = body.active;
    if (typeof body.playing === 'boolean') s.playing = body.playing;
    if (typeof body.display_name === 'string') s.displayName = body.display_name;
    return jsonAnswer(200, s.summary());
  });
}

export function registerSpotifyRoutes(router, state) {
  registerControl(router, state);

  // The consent screen is skipped: the demo player always agrees (or, when told
  // to, refuses with "deny"), and the browser is sent back to the loopback address.
  router.get('/authorize', (ctx) => {
    const q = ctx.query;
    if (q.get('response_type') !== 'code') throw new HttpError(400, 'response_type must be code');
    if (q.get('redirect_uri') !== SPOTIFY_REDIRECT_URI) throw new HttpError(400, 'INVALID_CLIENT: Invalid redirect URI');
    if (!q.get('client_id')) throw new HttpError(400, 'INVALID_CLIENT: Invalid client');
    if (q.get('code_challenge_method') !== 'S256') throw new HttpError(400, 'code_challenge_method must be S256');
    if (!/^[A-Za-z0-9_-]{43}$/.test(q.get('code_challenge') ?? '')) throw new HttpError(400, 'invalid code_challenge');
    const back = new URL(SPOTIFY_REDIRECT_URI);
    if (state.spotify.deny) {
      back.searchParams.set('error', state.spotify.deny);
    } else {
      back.searchParams.set('code', state.spotify.issueCode(q.get('client_id'), q.get('code_challenge'),
        q.get('redirect_uri')));
    }
    if (q.has('state')) back.searchParams.set('state', q.get('state'));
    return answer(302, '', { location: back.toString() });
  });

  router.post('/api/token', (ctx) => {
    const fields = form(ctx);
    let reply;
    if (fields.grant_type === 'authorization_code') reply = state.spotify.redeemCode(fields);
    else if (fields.grant_type === 'refresh_token') reply = state.spotify.refresh(fields);
    else reply = { error: 'unsupported_grant_type' };
    return reply.error ? jsonAnswer(400, { error: reply.error }) : jsonAnswer(200, reply);
  });

  router.get('/v1/me', (ctx) => authorized(state, ctx)
    ?? jsonAnswer(200, { id: 'demo-listener', display_name: state.spotify.displayName, product: 'premium' }));

  router.get('/v1/me/player', (ctx) => {
    const refused = authorized(state, ctx);
    if (refused) return refused;
    return state.spotify.active ? jsonAnswer(200, state.spotify.player()) : answer(204);
  });

  for (const [method, action] of [['PUT', 'play'], ['PUT', 'pause'], ['POST', 'next'], ['POST', 'previous']]) {
    router.add(method, `/v1/me/player/${action}`, (ctx) => {
      const refused = authorized(state, ctx);
      if (refused) return refused;
      if (!state.spotify.active) return errorAnswer(404, 'NO_ACTIVE_DEVICE');
      state.spotify.control(action);
      return answer(204);
    });
  }

  router.get('/spotify-art/:file', (ctx) => {
    const match = /^([a-z-]{1,40})-(640|300|64)\.png$/.exec(ctx.params.file);
    if (!match) return errorAnswer(404, 'not found');
    let seed = 0;
    for (const c of match[1]) seed = (seed * 31 + c.charCodeAt(0)) % 997;
    const size = Math.min(Number(match[2]), 300);
    return answer(200, pngImage(size, size, seed), { 'content-type': 'image/png', 'cache-control': 'max-age=3600' });
  });
}
