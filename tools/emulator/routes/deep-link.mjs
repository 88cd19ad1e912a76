// The two links between launcher and web site: play tokens that the site hands out
// in "talvo:" links (the launcher redeems them), and single-sign-on links that the
// launcher asks for to open a site page signed in.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { findAccountById, publicUser } from '../lib/accounts.mjs';
import { bearerAccount, randomHex } from '../lib/identity.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';
import { bodyFields } from './sign-in.mjs';

export const SSO_LIFETIME_S = 60;

function consume(state, ctx) {
  const body = bodyFields(ctx, ['token']);
  const entry = state.identity.playTokens.get(body.token);
  // A play token works once, whatever happens next.
  state.identity.playTokens.delete(body.token);
  const account = entry && state.identity.now() < entry.expiresAt ? findAccountById(state.accounts, entry.accountId) : null;
  if (!account) throw new HttpError(400, 'invalid_play_token');
  if (!account.active) throw new HttpError(403, 'account_disabled');
  const { token, expires_at: expiresAt } = state.identity.issueToken(account.id);
  return jsonAnswer(200, { token, expires_at: expiresAt, user: publicUser(account) });
}

function mint(state, ctx) {
  bearerAccount(state, ctx);
  const body = bodyFields(ctx, ['target']);
  if (!body.target.startsWith('/') || body.target.startsWith('//')) throw new HttpError(400, 'invalid target');
  const url = `https://talvo.test/sso?code=${randomHex(16)}&next=${encodeURIComponent(body.target)}`;
  return jsonAnswer(200, { url, expires_in: SSO_LIFETIME_S });
}

export function registerDeepLinkRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/play-token/consume`, (ctx) => consume(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/sso/mint`, (ctx) => mint(state, ctx));
}
