// What the web site and the user do on the other side of a sign-in, played by tests
// through the control endpoint: approving or denying a pairing in the browser,
// solving a human verification, handing out a play token, reading an authenticator
// app, changing an account's permissions or active flag, and moving the sign-in clock forward to expire tokens, challenges and codes.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { findAccountByEmail, findAccountById, publicUser } from '../lib/accounts.mjs';
import { PLAY_TOKEN_LIFETIME_S, randomHex } from '../lib/identity.mjs';
import { totp } from '../lib/totp.mjs';
import { pairingStatus } from './pairing.mjs';

const BASE = '/__emulator/identity';

function object(ctx) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return body;
}

function accountByEmail(state, email) {
  const account = typeof email === 'string' ? findAccountByEmail(state.accounts, email) : null;
  if (!account) throw new HttpError(400, `unknown account ${email}`);
  return account;
}

// The pairing named by "device_code" or "verification_code"; it must still be pending.
function pendingPairing(state, body) {
  const entries = [...state.identity.pairings.entries()];
  const found = entries.find(([device, p]) => device === body.device_code
    || (body.verification_code !== undefined && p.verificationCode === body.verification_code));
  if (!found) throw new HttpError(404, 'unknown pairing');
  const [, pairing] = found;
  if (pairingStatus(state, pairing) !== 'pending') throw new HttpError(409, 'pairing is not pending');
  return pairing;
}

// A pairing started from a second-factor prompt belongs to that prompt's account
// (the device key); any other is approved by whoever is signed in on the site.
function approve(state, ctx) {
  const body = object(ctx);
  const pairing = pendingPairing(state, body);
  let account;
  if (pairing.challengeAccountId !== null) {
    account = findAccountById(state.accounts, pairing.challengeAccountId);
    if (body.email !== undefined && accountByEmail(state, body.email) !== account) {
      throw new HttpError(409, 'the pairing belongs to another account');
    }
    state.identity.challenges.delete(pairing.challenge);
  } else {
    account = accountByEmail(state, body.email);
  }
  if (!account.active) throw new HttpError(409, 'account is not active');
  pairing.status = 'approved';
  pairing.accountId = account.id;
  return jsonAnswer(200, { ok: true });
}

function deny(state, ctx) {
  pendingPairing(state, object(ctx)).status = 'denied';
  return jsonAnswer(200, { ok: true });
}

function solve(state, ctx) {
  const body = object(ctx);
  const entry = state.identity.verifications.get(body.session);
  if (!entry) throw new HttpError(404, 'unknown verification session');
  entry.verified = true;
  return jsonAnswer(200, { ok: true });
}

function playToken(state, ctx) {
  const account = accountByEmail(state, object(ctx).email);
  const token = `play_${randomHex(24)}`;
  const expiresAt = state.identity.later(PLAY_TOKEN_LIFETIME_S);
  state.identity.playTokens.set(token, { accountId: account.id, expiresAt });
  return jsonAnswer(200, { token, expires_at: new Date(expiresAt).toISOString() });
}

function advanceClock(state, ctx) {
  const seconds = object(ctx).advance_seconds;
  if (!Number.isFinite(seconds) || seconds < 0) throw new HttpError(400, 'advance_seconds must be a number >= 0');
  state.identity.advance(seconds);
  return jsonAnswer(200, { ok: true, now: new Date(state.identity.now()).toISOString() });
}

function authenticatorCode(state, ctx) {
  const account = accountByEmail(state, object(ctx).email);
  if (!account.twoFactor.methods.authenticator) throw new HttpError(409, 'account has no authenticator');
  return jsonAnswer(200, { code: totp(account.twoFactor.totpSecret, state.identity.now()) });
}

// Changes what the services say about an account: its permission list and whether
// it is active. Only the keys given change.
function changeAccount(state, ctx) {
  const body = object(ctx);
  const account = accountByEmail(state, body.email);
  if (body.permissions !== undefined) {
    if (!Array.isArray(body.permissions) || !body.permissions.every((p) => typeof p === 'string')) {
      throw new HttpError(400, 'permissions must be a list of strings');
    }
    account.permissions = [...body.permissions];
  }
  if (body.active !== undefined) {
    if (typeof body.active !== 'boolean') throw new HttpError(400, 'active must be a boolean');
    account.active = body.active;
  }
  return jsonAnswer(200, publicUser(account));
}

export function registerIdentityControlRoutes(router, state) {
  router.post(`${BASE}/pair/approve`, (ctx) => approve(state, ctx));
  router.post(`${BASE}/pair/deny`, (ctx) => deny(state, ctx));
  router.post(`${BASE}/verify/solve`, (ctx) => solve(state, ctx));
  router.post(`${BASE}/play-tokens`, (ctx) => playToken(state, ctx));
  router.post(`${BASE}/clock`, (ctx) => advanceClock(state, ctx));
  router.post(`${BASE}/totp`, (ctx) => authenticatorCode(state, ctx));
  router.post(`${BASE}/account`, (ctx) => changeAccount(state, ctx));
  router.get(`${BASE}/sessions`, () => jsonAnswer(200, state.identity.sessions()));
}
