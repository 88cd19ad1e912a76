// The account view's routes: the account record, its sessions (launcher tokens and
// browser sign-ins, both named by handles), revoking one, changing the password and
// signing out everywhere. Every route needs a live bearer token.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount, bearerToken } from '../lib/identity.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';
import { bodyFields } from './sign-in.mjs';

const MIN_PASSWORD_LENGTH = 8;
const iso = (ms) => new Date(ms).toISOString();

function accountRecord(state, account) {
  const live = state.identity.liveTokensOf(account.id);
  const lastLogin = live.reduce((latest, [, entry]) => Math.max(latest, entry.issuedAt), 0);
  return {
    name: account.name,
    email: account.email,
    game_username: account.gameUsername,
    two_factor_enabled: account.twoFactor.methods.authenticator,
    created_at: account.createdAt ?? null,
    last_login_at: lastLogin ? iso(lastLogin) : null,
    last_ip: null,
    active_tokens: live.length,
  };
}

function sessions(state, ctx) {
  const account = bearerAccount(state, ctx);
  const current = bearerToken(ctx);
  return jsonAnswer(200, {
    browser_sessions: state.identity.browserSessionsOf(account.id),
    launcher_sessions: state.identity.liveTokensOf(account.id).map(([token, entry]) => ({
      handle: entry.handle,
      name: 'Talvo Launcher',
      current: token === current,
      ip_address: '127.0.0.1',
      last_used_at: null,
      created_at: iso(entry.issuedAt),
      expires_at: iso(entry.expiresAt),
    })),
  });
}

function revoke(state, ctx) {
  const account = bearerAccount(state, ctx);
  const body = bodyFields(ctx, ['kind', 'handle']);
  if (body.kind === 'launcher') {
    const found = state.identity.liveTokensOf(account.id).find(([, entry]) => entry.handle === body.handle);
    if (!found) throw new HttpError(404, 'session not found');
    state.identity.revoke(found[0]);
  } else if (body.kind === 'browser') {
    const list = state.identity.browserSessionsOf(account.id);
    const index = list.findIndex((s) => s.handle === body.handle);
    if (index < 0) throw new HttpError(404, 'session not found');
    list.splice(index, 1);
  } else {
    throw new HttpError(400, 'invalid session kind');
  }
  return jsonAnswer(200, { ok: true });
}

// A wrong current password is refused with the sign-in code; a refusal the user can
// fix by retyping answers "ok": false with a sentence.
function changePassword(state, ctx) {
  const account = bearerAccount(state, ctx);
  const body = bodyFields(ctx, ['current_password', 'new_password', 'new_password_confirmation']);
  if (body.current_password !== account.password) throw new HttpError(422, 'invalid_credentials');
  if (body.new_password !== body.new_password_confirmation) {
    return jsonAnswer(200, { ok: false, error: 'The new password and its confirmation differ.' });
  }
  if (body.new_password.length < MIN_PASSWORD_LENGTH) {
    return jsonAnswer(200, { ok: false, error: `The new password needs at least ${MIN_PASSWORD_LENGTH} characters.` });
  }
  account.password = body.new_password;
  return jsonAnswer(200, { ok: true, message: 'Password changed.' });
}

function logoutAll(state, ctx) {
  const account = bearerAccount(state, ctx);
  for (const [token] of state.identity.liveTokensOf(account.id)) state.identity.revoke(token);
  state.identity.browserSessions.set(account.id, []);
  return jsonAnswer(200, { ok: true });
}

export function registerAccountRoutes(router, state) {
  router.get(`${LAUNCHER_API_BASE}/account`, (ctx) => jsonAnswer(200, accountRecord(state, bearerAccount(state, ctx))));
  router.get(`${LAUNCHER_API_BASE}/account/sessions`, (ctx) => sessions(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/account/sessions/revoke`, (ctx) => revoke(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/account/change-password`, (ctx) => changePassword(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/account/logout-all`, (ctx) => logoutAll(state, ctx));
}
