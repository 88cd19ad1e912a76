// Sign-in by approval in the browser. The launcher registers a device code (its
// secret) and a verification code (shown to the user), then polls; the web site's
// approval is played by a test through the control endpoint (identity-control.mjs).

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { findAccountById, publicUser } from '../lib/accounts.mjs';
import { PAIRING_LIFETIME_S } from '../lib/identity.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';
import { bodyFields } from './sign-in.mjs';

const DEVICE_CODE = /^[0-9a-f]{64}$/;
const VERIFICATION_CODE = /^[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{4}-[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{4}$/;

// "pending", "approved", "denied" or "expired" (a decision after expiry counts for nothing).
export function pairingStatus(state, pairing) {
  if (pairing.status === 'pending' && state.identity.now() >= pairing.expiresAt) return 'expired';
  return pairing.status;
}

function initiate(state, ctx) {
  const body = bodyFields(ctx, ['device_code', 'verification_code'], ['challenge']);
  if (!DEVICE_CODE.test(body.device_code) || !VERIFICATION_CODE.test(body.verification_code)) {
    throw new HttpError(400, 'invalid pairing codes');
  }
  if (state.identity.pairings.has(body.device_code)) throw new HttpError(409, 'device code already in use');
  let challengeAccountId = null;
  if (body.challenge !== undefined && body.challenge !== '') {
    challengeAccountId = state.identity.challengeAccountId(body.challenge);
    if (challengeAccountId === null) throw new HttpError(401, 'challenge_expired');
  }
  state.identity.pairings.set(body.device_code, {
    verificationCode: body.verification_code,
    status: 'pending',
    expiresAt: state.identity.later(PAIRING_LIFETIME_S),
    challenge: body.challenge || null,
    challengeAccountId,
    accountId: null,
  });
  return jsonAnswer(200, { expires_in: PAIRING_LIFETIME_S });
}

function check(state, ctx) {
  const body = bodyFields(ctx, ['device_code']);
  const pairing = state.identity.pairings.get(body.device_code);
  if (!pairing) throw new HttpError(404, 'unknown device code');
  const status = pairingStatus(state, pairing);
  if (status !== 'approved') return jsonAnswer(200, { status });
  // An approval signs in once; the device code is then forgotten.
  state.identity.pairings.delete(body.device_code);
  const account = findAccountById(state.accounts, pairing.accountId);
  const { token, expires_at: expiresAt } = state.identity.issueToken(account.id);
  return jsonAnswer(200, { status, token, expires_at: expiresAt, user: publicUser(account) });
}

export function registerPairingRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/pair/initiate`, (ctx) => initiate(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/pair/check`, (ctx) => check(state, ctx));
}
