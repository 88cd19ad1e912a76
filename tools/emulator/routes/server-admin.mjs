// The staff console's routes at the launcher API base: the server's state, the
// players online, the counters, kicks, bans, maintenance and the message of the
// day (both change the launcher document), and the servers' logs. Every route
// needs a live bearer token; the actions need the account's permission, as the
// services enforce it whatever the launcher checked. Control routes under
// /__emulator/server set the players and the server's state and append to the
// logs.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

const MAX_BAN_HOURS = 8760;

function object(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

function requireRights(account, rights) {
  for (const right of rights) {
    if (!account.permissions.includes(right)) throw new HttpError(403, `this action requires the ${right} permission`);
  }
}

function text(body, key) {
  if (typeof body[key] !== 'string') throw new HttpError(422, `${key} must be a string`);
  return body[key];
}

function kick(state, ctx) {
  requireRights(bearerAccount(state, ctx), ['game.command.kick']);
  const username = text(object(ctx), 'username');
  if (!state.server.remove(username)) {
    return jsonAnswer(200, { ok: false, message: '', error: `${username} is not online` });
  }
  state.server.kicks.push(username);
  return jsonAnswer(200, { ok: true, message: `${username} was kicked.`, error: '' });
}

function ban(state, ctx) {
  const account = bearerAccount(state, ctx);
  const body = object(ctx);
  const permanent = body.duration_hours === undefined;
  requireRights(account, permanent ? ['game.moderation.punish', 'game.moderation.permanent-ban']
    : ['game.moderation.punish']);
  const username = text(body, 'username');
  const reason = text(body, 'reason');
  const hours = body.duration_hours;
  if (!permanent && (!Number.isInteger(hours) || hours < 1 || hours > MAX_BAN_HOURS)) {
    throw new HttpError(422, `duration_hours must be 1 to ${MAX_BAN_HOURS}`);
  }
  state.server.bans.push({ username, reason, duration_hours: permanent ? null : hours, by: account.email });
  state.server.counters.active_bans += 1;
  state.server.remove(username);
  return jsonAnswer(200, { ok: true });
}

function maintenance(state, ctx) {
  requireRights(bearerAccount(state, ctx), ['game.live-sync']);
  const body = object(ctx);
  if (typeof body.enabled !== 'boolean') throw new HttpError(422, 'enabled must be a boolean');
  const message = text(body, 'message');
  state.launcherDocument = { ...state.launcherDocument, maintenance: body.enabled, maintenance_message: message };
  return jsonAnswer(200, { ok: true });
}

function motd(state, ctx) {
  requireRights(bearerAccount(state, ctx), ['game.live-sync']);
  state.launcherDocument = { ...state.launcherDocument, motd: text(object(ctx), 'message') };
  return jsonAnswer(200, { ok: true });
}

function whole(query, key, fallback) {
  const value = query.get(key);
  if (value === null) return fallback;
  if (!/^-?[0-9]{1,15}$/.test(value)) throw new HttpError(422, `${key} must be an integer`);
  return Number(value);
}

function serverLog(state, ctx) {
  bearerAccount(state, ctx);
  const log = state.server.logs[ctx.params.source];
  if (!log) throw new HttpError(404, 'unknown server log source');
  const cursor = ctx.query.get('cursor') ?? '';
  return jsonAnswer(200, log.snapshot(cursor, whole(ctx.query, 'offset', 0), whole(ctx.query, 'limit', 65536)));
}

function controlState(state) {
  const { players, bans, kicks, gameServerUp, cacheCdnUp } = state.server;
  return jsonAnswer(200, { players, bans, kicks, game_server_up: gameServerUp, cache_cdn_up: cacheCdnUp });
}

// {players?: [...], game_server_up?: bool, cache_cdn_up?: bool}: only the keys given change.
function setServer(state, ctx) {
  const body = object(ctx);
  if (body.players !== undefined) {
    if (!Array.isArray(body.players)) throw new HttpError(400, 'players must be a list');
    state.server.players = structuredClone(body.players);
  }
  for (const [key, field] of [['game_server_up', 'gameServerUp'], ['cache_cdn_up', 'cacheCdnUp']]) {
    if (body[key] === undefined) continue;
    if (typeof body[key] !== 'boolean') throw new HttpError(400, `${key} must be a boolean`);
    state.server[field] = body[key];
  }
  return controlState(state);
}

// {text?: string, rotate?: bool}: rotating starts a new file (a new cursor) first.
function appendLog(state, ctx) {
  const log = state.server.logs[ctx.params.source];
  if (!log) throw new HttpError(404, 'unknown server log source');
  const body = object(ctx);
  if (body.rotate === true) log.rotate();
  if (body.text !== undefined) log.append(text(body, 'text'));
  return jsonAnswer(200, { cursor: log.cursor, size: log.bytes.length });
}

export function registerServerAdminRoutes(router, state) {
  const base = LAUNCHER_API_BASE;
  router.get(`${base}/server-state`, (ctx) => {
    bearerAccount(state, ctx);
    return jsonAnswer(200, state.server.state());
  });
  router.get(`${base}/live-players`, (ctx) => {
    bearerAccount(state, ctx);
    return jsonAnswer(200, { players: state.server.gameServerUp ? state.server.players : [] });
  });
  router.get(`${base}/admin-stats`, (ctx) => {
    bearerAccount(state, ctx);
    return jsonAnswer(200, state.server.stats());
  });
  router.post(`${base}/kick`, (ctx) => kick(state, ctx));
  router.post(`${base}/ban`, (ctx) => ban(state, ctx));
  router.post(`${base}/maintenance`, (ctx) => maintenance(state, ctx));
  router.post(`${base}/motd`, (ctx) => motd(state, ctx));
  router.get(`${base}/server-logs/:source`, (ctx) => serverLog(state, ctx));

  router.get('/__emulator/server', () => controlState(state));
  router.put('/__emulator/server', (ctx) => setServer(state, ctx));
  router.post('/__emulator/server/logs/:source', (ctx) => appendLog(state, ctx));
}
