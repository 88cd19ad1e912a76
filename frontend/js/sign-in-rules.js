// The sign-in pane's rules: address check, the two-factor methods offered,
// the code field per method, and the polling windows of browser verification
// and browser sign-in.

export const EXPIRED_SIGN_IN_MESSAGE =
  'Your eight-hour launcher authorization expired. Sign in again to continue; after your password, choose Device key, Authenticator app, or Recovery code.';

const DEFAULT_PAIR_SECONDS = 600;
const MIN_PAIR_SECONDS = 60;
const DEFAULT_VERIFY_SECONDS = 180;

export function isEmailAddress(text) {
  return /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/.test(text);
}

// The methods to offer, in the order they are shown: "device", then
// "authenticator", then "recovery". Without a methods record the code-based
// ones are offered.
export function twoFactorOffers(methods) {
  const offers = [];
  if (methods && methods.device_key === true) offers.push('device');
  if (!methods || methods.authenticator !== false) offers.push('authenticator');
  if (!methods || methods.recovery === true) offers.push('recovery');
  return offers;
}

export const CODE_FIELDS = Object.freeze({
  authenticator: Object.freeze({
    inputMode: 'numeric',
    placeholder: 'Enter the six-digit code',
    label: 'Authentication Code',
    button: 'Verify code',
  }),
  recovery: Object.freeze({
    inputMode: 'text',
    placeholder: 'Enter an unused recovery code',
    label: 'Recovery Code',
    button: 'Verify recovery code',
  }),
});

function seconds(value, fallback) {
  const number = typeof value === 'number' ? value : Number.NaN;
  return Number.isFinite(number) && number > 0 ? number : fallback;
}

// Browser sign-in polls for at least a minute, whatever the services say.
export function pairWindowMs(expiresIn) {
  return Math.max(MIN_PAIR_SECONDS, seconds(expiresIn, DEFAULT_PAIR_SECONDS)) * 1000;
}

export function verifyWindowMs(ttl) {
  return seconds(ttl, DEFAULT_VERIFY_SECONDS) * 1000;
}

// One PollBrowserPair answer: "signed-in" with the user, "pending" (keep
// polling), or "failed" with the message that ends the polling.
export function pairPollOutcome(result) {
  if (result && result.success && result.user) return { kind: 'signed-in', user: result.user };
  const error = (result && result.error) || '';
  if (error === '' || error === 'pending') return { kind: 'pending' };
  return { kind: 'failed', message: error };
}
