// Enrolling and removing an authenticator app: enable starts an enrolment with a new
// secret, confirm takes a code of that secret (the emulator's TOTP) and switches the
// second factor on with fresh recovery codes, disable needs the password.

import { randomBytes } from 'node:crypto';

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { totpMatches } from '../lib/totp.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';
import { bodyFields } from './sign-in.mjs';

const BASE32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
const RECOVERY_CODES = 8;

// 32 random base32 characters (160 bits), the usual authenticator secret.
function newSecret() {
  return [...randomBytes(32)].map((b) => BASE32[b % 32]).join('');
}

function recoveryCode() {
  const hex = randomBytes(5).toString('hex').toUpperCase();
  return `${hex.slice(0, 5)}-${hex.slice(5)}`;
}

function enrolling(account) {
  if (!account.twoFactor.pendingSecret) throw new HttpError(409, 'two_factor_not_pending');
  return account.twoFactor.pendingSecret;
}

function enable(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (account.twoFactor.methods.authenticator) throw new HttpError(409, 'two_factor_already_enabled');
  account.twoFactor = { ...account.twoFactor, pendingSecret: newSecret() };
  return jsonAnswer(200, { ok: true, status: 'pending_confirmation' });
}

// Not a scannable code: the emulator's picture only carries the otpauth address as text.
function qrCode(state, ctx) {
  const account = bearerAccount(state, ctx);
  const secret = enrolling(account);
  const otpauth = `otpauth://totp/Talvo:${encodeURIComponent(account.email)}?secret=${secret}&issuer=Talvo`;
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160">'
    + '<rect width="160" height="160" fill="#fff"/><rect x="10" y="10" width="40" height="40" fill="#000"/>'
    + `<title>${otpauth.replace(/&/g, '&amp;')}</title></svg>`;
  return jsonAnswer(200, { svg, otpauth_url: otpauth });
}

function confirm(state, ctx) {
  const account = bearerAccount(state, ctx);
  const secret = enrolling(account);
  const { code } = bodyFields(ctx, ['code']);
  if (!totpMatches(secret, code, state.identity.now())) return jsonAnswer(200, { ok: false, error: 'invalid_code' });
  const codes = Array.from({ length: RECOVERY_CODES }, recoveryCode);
  account.twoFactor = {
    ...account.twoFactor,
    methods: { ...account.twoFactor.methods, authenticator: true, recovery: true },
    totpSecret: secret,
    recoveryCodes: codes,
    pendingSecret: '',
  };
  return jsonAnswer(200, { ok: true, recovery_codes: [...codes] });
}

function recoveryCodes(state, ctx) {
  const account = bearerAccount(state, ctx);
  if (!account.twoFactor.methods.recovery) throw new HttpError(409, 'two_factor_not_enabled');
  return jsonAnswer(200, { codes: [...account.twoFactor.recoveryCodes] });
}

function disable(state, ctx) {
  const account = bearerAccount(state, ctx);
  const { password } = bodyFields(ctx, ['password']);
  if (password !== account.password) throw new HttpError(422, 'invalid_credentials');
  account.twoFactor = {
    ...account.twoFactor,
    methods: { ...account.twoFactor.methods, authenticator: false, recovery: false },
    totpSecret: '',
    recoveryCodes: [],
    pendingSecret: '',
  };
  return jsonAnswer(200, { ok: true });
}

export function registerTwoFactorRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/2fa/enable`, (ctx) => enable(state, ctx));
  router.get(`${LAUNCHER_API_BASE}/2fa/qr-code`, (ctx) => qrCode(state, ctx));
  router.get(`${LAUNCHER_API_BASE}/2fa/secret`, (ctx) => jsonAnswer(200, { secret: enrolling(bearerAccount(state, ctx)) }));
  router.post(`${LAUNCHER_API_BASE}/2fa/confirm`, (ctx) => confirm(state, ctx));
  router.get(`${LAUNCHER_API_BASE}/2fa/recovery-codes`, (ctx) => recoveryCodes(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/2fa/disable`, (ctx) => disable(state, ctx));
}
