// Sign-in with e-mail and password, the second factor, the token check, sign-out,
// registration and the browser-based human verification.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import {
  findAccountByEmail, findAccountById, hasTwoFactor, publicUser, twoFactorMethods,
} from '../lib/accounts.mjs';
import { VERIFICATION_LIFETIME_S, bearerAccount, bearerToken, randomHex } from '../lib/identity.mjs';
import { totpMatches } from '../lib/totp.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

const MIN_PASSWORD_LENGTH = 8;

// The request body as an object whose `required` keys hold non-empty strings and
// whose `optional` keys, when present, hold strings.
export function bodyFields(ctx, required, optional = []) {
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  for (const key of required) {
    if (typeof body[key] !== 'string' || body[key] === '') throw new HttpError(400, `missing field ${key}`);
  }
  for (const key of optional) {
    if (body[key] !== undefined && typeof body[key] !== 'string') throw new HttpError(400, `field ${key} must be a string`);
  }
  return body;
}

export function signedIn(state, account) {
  const { token } = state.identity.issueToken(account.id);
  return {
    token, user: publicUser(account), needs_2fa: false, two_factor_methods: twoFactorMethods(account),
  };
}

function verificationPassed(state, session) {
  const entry = state.identity.verifications.get(session);
  return Boolean(entry && entry.verified && state.identity.now() < entry.expiresAt);
}

function login(state, ctx) {
  const body = bodyFields(ctx, ['email', 'password'], ['verify_session']);
  if (body.verify_session !== undefined && !verificationPassed(state, body.verify_session)) {
    throw new HttpError(400, 'verification_failed');
  }
  const account = findAccountByEmail(state.accounts, body.email);
  if (!account || account.password !== body.password) throw new HttpError(401, 'invalid_credentials');
  if (!account.active) throw new HttpError(403, 'account_disabled');
  if (hasTwoFactor(account)) {
    return jsonAnswer(200, {
      needs_2fa: true,
      challenge: state.identity.newChallenge(account.id),
      two_factor_methods: twoFactorMethods(account),
    });
  }
  return jsonAnswer(200, signedIn(state, account));
}

// An authenticator code of the current 30-second step (or one either side), or an
// unused recovery code, which is then used up. The code is taken exactly as sent.
function secondFactorMatches(state, account, code) {
  if (account.twoFactor.methods.authenticator && totpMatches(account.twoFactor.totpSecret, code, state.identity.now())) {
    return true;
  }
  const codes = account.twoFactor.recoveryCodes;
  const index = account.twoFactor.methods.recovery ? codes.indexOf(code) : -1;
  if (index < 0) return false;
  codes.splice(index, 1);
  return true;
}

function secondFactor(state, ctx) {
  const body = bodyFields(ctx, ['challenge', 'code']);
  const id = state.identity.challengeAccountId(body.challenge);
  const account = id === null ? null : findAccountById(state.accounts, id);
  if (!account) throw new HttpError(401, 'challenge_expired');
  if (!secondFactorMatches(state, account, body.code)) throw new HttpError(401, 'invalid_code');
  state.identity.challenges.delete(body.challenge);
  return jsonAnswer(200, signedIn(state, account));
}

function register(state, ctx) {
  const body = bodyFields(ctx, ['name', 'email', 'game_username', 'password'], ['verify_session']);
  if (!verificationPassed(state, body.verify_session ?? '')) throw new HttpError(400, 'verification_required');
  if (!/^[^\s@]+@[^\s@]+$/.test(body.email)) throw new HttpError(400, 'invalid_email');
  if (body.password.length < MIN_PASSWORD_LENGTH) throw new HttpError(400, 'password_too_short');
  if (findAccountByEmail(state.accounts, body.email)) throw new HttpError(409, 'email_taken');
  const wanted = body.game_username.toLowerCase();
  if (state.accounts.some((a) => a.gameUsername.toLowerCase() === wanted)) {
    throw new HttpError(409, 'game_username_taken');
  }
  const account = {
    id: Math.max(...state.accounts.map((a) => a.id)) + 1,
    name: body.name,
    email: body.email,
    gameUsername: body.game_username,
    password: body.password,
    roles: ['player'],
    effectiveRole: 'player',
    permissions: [],
    authorityVersion: '1',
    active: true,
    createdAt: new Date(state.identity.now()).toISOString(),
    twoFactor: {
      methods: { device_key: false, authenticator: false, recovery: false },
      totpSecret: '',
      recoveryCodes: [],
      emailCodes: false,
    },
  };
  state.accounts.push(account);
  return jsonAnswer(200, signedIn(state, account));
}

function verifyStart(state) {
  const session = randomHex(16);
  state.identity.verifications.set(session, {
    verified: false, expiresAt: state.identity.later(VERIFICATION_LIFETIME_S),
  });
  return jsonAnswer(200, {
    session,
    verify_url: `https://talvo.test/launcher/verify?s=${session}`,
    ttl: VERIFICATION_LIFETIME_S,
  });
}

function verifyPoll(state, ctx) {
  const entry = state.identity.verifications.get(ctx.query.get('s') ?? '');
  if (!entry) throw new HttpError(404, 'unknown verification session');
  if (state.identity.now() >= entry.expiresAt) return jsonAnswer(200, { status: 'expired' });
  return jsonAnswer(200, { status: entry.verified ? 'verified' : 'pending' });
}

export function registerSignInRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/login`, (ctx) => login(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/2fa`, (ctx) => secondFactor(state, ctx));
  router.get(`${LAUNCHER_API_BASE}/me`, (ctx) => jsonAnswer(200, { user: publicUser(bearerAccount(state, ctx)) }));
  router.post(`${LAUNCHER_API_BASE}/logout`, (ctx) => {
    bearerAccount(state, ctx);
    state.identity.revoke(bearerToken(ctx));
    return jsonAnswer(200, { ok: true });
  });
  router.post(`${LAUNCHER_API_BASE}/register`, (ctx) => register(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/verify/start`, () => verifyStart(state));
  router.get(`${LAUNCHER_API_BASE}/verify/poll`, (ctx) => verifyPoll(state, ctx));
}
