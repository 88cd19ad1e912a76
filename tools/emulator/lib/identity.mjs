// Sign-in state of the emulated services: bearer tokens, second-factor challenges,
// browser pairings, human-verification sessions, play tokens. All lifetimes are read
// from one clock that tests can move forward (`advance`), so expiry is testable
// without waiting.
//
// Other route modules authenticate their requests with `bearerAccount`.

import { randomBytes } from 'node:crypto';

import { HttpError } from './answer.mjs';
import { findAccountById } from './accounts.mjs';

export const TOKEN_LIFETIME_S = 8 * 3600;  // the launcher's "eight-hour authorization"
export const CHALLENGE_LIFETIME_S = 300;
export const PAIRING_LIFETIME_S = 600;
export const VERIFICATION_LIFETIME_S = 180;
export const PLAY_TOKEN_LIFETIME_S = 300;

export function randomHex(bytes) {
  return randomBytes(bytes).toString('hex');
}

export class IdentityState {
  #offsetMs = 0;

  constructor() {
    this.tokens = new Map();         // token -> { accountId, handle, issuedAt, expiresAt, revoked }
    this.browserSessions = new Map();  // account id -> [{ handle, browser, platform, ip_address, last_active_at }]
    this.challenges = new Map();     // challenge -> { accountId, expiresAt }
    this.pairings = new Map();       // device code -> { verificationCode, status, expiresAt, challenge, accountId }
    this.verifications = new Map();  // session -> { verified, expiresAt }
    this.playTokens = new Map();     // play token -> { accountId, expiresAt }
  }

  now() { return Date.now() + this.#offsetMs; }
  advance(seconds) { this.#offsetMs += seconds * 1000; }
  later(seconds) { return this.now() + seconds * 1000; }

  issueToken(accountId) {
    const token = `tlv_${randomHex(32)}`;
    // The handle names the session to the account view without giving away the token.
    const entry = {
      accountId, handle: randomHex(24), issuedAt: this.now(), expiresAt: this.later(TOKEN_LIFETIME_S), revoked: false,
    };
    this.tokens.set(token, entry);
    return { token, expires_at: new Date(entry.expiresAt).toISOString() };
  }

  // The account id a live token belongs to, or null (unknown, revoked or expired).
  tokenAccountId(token) {
    const entry = this.tokens.get(token);
    if (!entry || entry.revoked || this.now() >= entry.expiresAt) return null;
    return entry.accountId;
  }

  revoke(token) {
    const entry = this.tokens.get(token);
    if (entry) entry.revoked = true;
  }

  // Every token ever issued since the reset, without the token itself.
  sessions() {
    return [...this.tokens.values()].map((entry) => ({
      account_id: entry.accountId,
      issued_at: new Date(entry.issuedAt).toISOString(),
      expires_at: new Date(entry.expiresAt).toISOString(),
      revoked: entry.revoked,
      live: !entry.revoked && this.now() < entry.expiresAt,
    }));
  }

  // The account's live launcher sessions as [token, entry] pairs.
  liveTokensOf(accountId) {
    return [...this.tokens.entries()].filter(([token, entry]) => entry.accountId === accountId
      && this.tokenAccountId(token) !== null);
  }

  // The account's browser sign-ins on the web site; every account starts with one.
  browserSessionsOf(accountId) {
    if (!this.browserSessions.has(accountId)) {
      this.browserSessions.set(accountId, [{
        handle: randomHex(32),
        browser: 'Firefox 128',
        platform: 'Linux',
        ip_address: null,
        last_active_at: new Date(this.now()).toISOString(),
      }]);
    }
    return this.browserSessions.get(accountId);
  }

  newChallenge(accountId) {
    const challenge = randomHex(16);
    this.challenges.set(challenge, { accountId, expiresAt: this.later(CHALLENGE_LIFETIME_S) });
    return challenge;
  }

  // The live challenge's account id, or null.
  challengeAccountId(challenge) {
    const entry = this.challenges.get(challenge);
    if (!entry || this.now() >= entry.expiresAt) return null;
    return entry.accountId;
  }
}

// The bearer token of a request, or '' without one.
export function bearerToken(ctx) {
  const header = ctx.headers.authorization ?? '';
  const match = /^Bearer (\S+)$/.exec(header);
  return match ? match[1] : '';
}

// The account a request acts for; 401 {"error": "unauthorized"} for a missing,
// unknown, revoked or expired token.
export function bearerAccount(state, ctx) {
  const id = state.identity.tokenAccountId(bearerToken(ctx));
  const account = id === null ? null : findAccountById(state.accounts, id);
  if (!account) throw new HttpError(401, 'unauthorized');
  return account;
}
