// Browser verification: a human check solved in the browser whose session
// the next Login carries.
import { clearSignInMessage, sleep } from './sign-in-card.js';
import { signInAttempt } from './sign-in-flows.js';
import { verifyWindowMs } from './sign-in-rules.js';
import { dom, setText, shell } from './shell-state.js';

const POLL_MS = 1500;
const IDLE_TEXT = 'Browser verification available if required';

let running = false;

// state: "idle", "busy", "verified" or "error".
function showSlot(state, text, detail = '') {
  const slot = dom('verifySlot');
  if (!slot) return;
  slot.dataset.state = state;
  setText('verifyText', text);
  setText('verifyDetail', detail);
}

export function resetVerificationSlot() {
  if (!running) showSlot('idle', IDLE_TEXT);
}

// Resolves "verified", "expired", "timed-out" or "ended" (a sign-in
// completed meanwhile, so the check is no longer needed).
async function pollUntilSettled(backend, session, windowMs, stillCurrent) {
  const deadline = Date.now() + windowMs;
  while (Date.now() < deadline) {
    await sleep(POLL_MS);
    if (!stillCurrent()) return 'ended';
    let status;
    try {
      status = await backend.call('VerifyPoll', session);
    } catch {
      continue; // a failed poll is retried until the time runs out
    }
    if (status === 'verified' || status === 'expired') return status;
  }
  return 'timed-out';
}

async function verify() {
  const backend = shell.backend;
  if (!backend) return showSlot('error', 'Verification only works in the launcher build.');
  if (running) return;
  running = true;
  const stillCurrent = signInAttempt();
  clearSignInMessage();
  try {
    showSlot('busy', 'Opening browser…');
    let start;
    try {
      start = await backend.call('VerifyStart');
    } catch {
      return showSlot('error', 'Verification failed — try again.');
    }
    showSlot('busy', 'Solve the challenge in your browser…');
    const outcome = stillCurrent()
      ? await pollUntilSettled(backend, start.session, verifyWindowMs(start.ttl), stillCurrent)
      : 'ended';
    if (outcome === 'ended') {
      showSlot('idle', IDLE_TEXT);
    } else if (outcome === 'verified') {
      shell.verifySession = start.session;
      showSlot('verified', 'Verified', 'Cloudflare Turnstile');
    } else if (outcome === 'expired') {
      showSlot('error', 'Verification expired — click to retry.');
    } else {
      showSlot('error', 'Verification timed out — click to retry.');
    }
  } finally {
    running = false;
  }
}

export function wireBrowserVerification() {
  dom('verifySlot')?.addEventListener('click', verify);
}
