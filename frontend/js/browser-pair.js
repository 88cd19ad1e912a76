// Browser sign-in ("pairing"): the launcher shows a code, the user approves
// it on the web site, and the page polls until the services answer. The same
// flow serves as the device-key second factor.
import { settledLogout } from './logout-gate.js';
import { showSignInCard, showSignInMessage, sleep, swapText } from './sign-in-card.js';
import { onSignInCompleted, signInAttempt } from './sign-in-flows.js';
import { pairPollOutcome, pairWindowMs } from './sign-in-rules.js';
import { dom, logFailure, setText, shell } from './shell-state.js';

const POLL_MS = 2000;

let current = null; // { deviceCode, approveURL, cancelled } while the pairing card shows
let starting = false;
let onSignedIn = () => {};

function live(pairing) {
  return current === pairing && !pairing.cancelled && Boolean(pairing.deviceCode);
}

function setStatus(text, tone = '') {
  const status = dom('pairStatus');
  if (!status) return;
  status.textContent = text;
  status.dataset.tone = tone;
}

// Stops the polling before its next request and shows the sign-in card.
export function cancelPairing() {
  if (current) {
    current.cancelled = true;
    current.deviceCode = '';
    current = null;
  }
  showSignInCard('signin');
}

async function poll(pairing, windowMs) {
  const deadline = Date.now() + windowMs;
  for (;;) {
    await sleep(POLL_MS);
    if (!live(pairing)) return;
    if (Date.now() >= deadline) return setStatus('Sign-in timed out. Click Cancel and try again.', 'error');
    let result;
    try {
      result = await shell.backend.call('PollBrowserPair', pairing.deviceCode);
    } catch {
      continue; // a failed poll is retried until the time runs out
    }
    if (!live(pairing)) return;
    const outcome = pairPollOutcome(result);
    if (outcome.kind === 'failed') return setStatus(outcome.message, 'error');
    if (outcome.kind === 'signed-in') {
      current = null;
      showSignInCard('signin');
      return onSignedIn(outcome.user);
    }
  }
}

// deviceKey: approve the pending two-factor challenge instead of a fresh
// sign-in.
export async function startBrowserPair({ deviceKey = false } = {}) {
  if (current || starting || !shell.backend) return;
  starting = true;
  const restore = deviceKey
    ? swapText(dom('deviceKeyHint'), 'Opening your browser…')
    : swapText(dom('browserSignInLabel'), 'Opening browser…');
  const stillCurrent = signInAttempt();
  let start;
  try {
    await settledLogout();
    start = await shell.backend.call('StartBrowserPair', deviceKey ? shell.challenge : '');
  } catch (error) {
    showSignInMessage(`Couldn't start browser sign-in: ${error && error.message ? error.message : error}`);
    return;
  } finally {
    restore();
    starting = false;
  }
  // Another way signed the player in while the pairing was being set up.
  if (!stillCurrent()) return;
  const pairing = { deviceCode: start.device_code || '', approveURL: start.approve_url || '', cancelled: false };
  current = pairing;
  setText('pairCode', start.verification_code || '----');
  setStatus('Waiting for approval…');
  showSignInCard('pair');
  dom('pairCancel')?.focus();
  await poll(pairing, pairWindowMs(start.expires_in));
}

export function wireBrowserPair({ signedIn }) {
  onSignedIn = signedIn;
  onSignInCompleted(cancelPairing);
  dom('browserSignInButton')?.addEventListener('click', () => startBrowserPair());
  dom('pairCancel')?.addEventListener('click', cancelPairing);
  dom('pairReopen')?.addEventListener('click', () => {
    if (current && current.approveURL) {
      shell.backend.call('OpenExternal', current.approveURL).catch(logFailure('OpenExternal'));
    }
  });
  dom('pairCard')?.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') cancelPairing();
  });
}
