// The sign-in card: e-mail and password, the two-factor step with its choice
// of method, and the form's reset after sign-out or an expired sign-in.
import { cancelPairing, startBrowserPair, wireBrowserPair } from './browser-pair.js';
import { resetVerificationSlot, wireBrowserVerification } from './browser-verify.js';
import { isChecked, setCheck } from './controls.js';
import { settledLogout } from './logout-gate.js';
import { completeSignIn } from './post-sign-in.js';
import { clearSignInMessage, showSignInCard, showSignInMessage } from './sign-in-card.js';
import { signInAttempt } from './sign-in-flows.js';
import { CODE_FIELDS, isEmailAddress, twoFactorOffers } from './sign-in-rules.js';
import { dom, logFailure, setText, shell } from './shell-state.js';

const METHOD_BUTTONS = { device: 'methodDevice', authenticator: 'methodAuthenticator', recovery: 'methodRecovery' };

let chosenMethod = ''; // "", "authenticator" or "recovery"
let busy = false;
// Whether the player typed an e-mail or changed "Remember me" since the form
// was last reset: remembered values never replace what the player entered.
let emailEdited = false;
let rememberEdited = false;

function show(id, visible) {
  dom(id)?.classList.toggle('hide', !visible);
}

function setSubmit(text, disabled) {
  const button = dom('loginSubmit');
  if (!button) return;
  button.textContent = text;
  button.disabled = disabled;
}

function enterTwoFactor(result) {
  shell.challenge = result.challenge || '';
  chosenMethod = '';
  for (const id of ['loginCredentials', 'createAccountButton', 'browserSignIn', 'codeField']) show(id, false);
  show('backToPasswordButton', true);
  show('twofaChoice', true);
  setText('loginTitle', 'Two-factor authentication');
  setSubmit('Choose a method', true);
  const offers = twoFactorOffers(result.two_factor_methods);
  for (const [method, id] of Object.entries(METHOD_BUTTONS)) {
    show(id, offers.includes(method));
    dom(id)?.setAttribute('aria-pressed', 'false');
  }
  if (offers.length) dom(METHOD_BUTTONS[offers[0]])?.focus();
}

function chooseMethod(method) {
  const field = CODE_FIELDS[method];
  chosenMethod = method;
  for (const [name, id] of Object.entries(METHOD_BUTTONS)) dom(id)?.setAttribute('aria-pressed', String(name === method));
  const input = dom('loginCode');
  setText('codeLabel', field.label);
  if (input) {
    input.inputMode = field.inputMode;
    input.placeholder = field.placeholder;
  }
  show('codeField', true);
  setSubmit(field.button, false);
  input?.focus();
}

function backToPassword() {
  shell.challenge = '';
  chosenMethod = '';
  for (const id of ['loginCredentials', 'createAccountButton', 'browserSignIn']) show(id, true);
  for (const id of ['backToPasswordButton', 'twofaChoice', 'codeField']) show(id, false);
  const code = dom('loginCode');
  if (code) code.value = '';
  setText('loginTitle', 'Sign in');
  setSubmit('Sign in', false);
}

// Back to a clean sign-in card: password form, no pairing, the given e-mail
// and message (an empty message hides the line).
export function resetSignInForm({ email, message = '', tone = 'notice' } = {}) {
  cancelPairing();
  backToPassword();
  busy = false;
  emailEdited = false;
  rememberEdited = false;
  if (email !== undefined && dom('loginEmail')) dom('loginEmail').value = email;
  if (dom('loginPassword')) dom('loginPassword').value = '';
  resetVerificationSlot();
  showSignInMessage(message, tone);
  showSignInCard('signin');
}

// Fills the remembered e-mail and "Remember me" into a form the player has
// not touched; the form is usable long before the answers arrive.
export function fillRememberedSignIn({ email, remember }) {
  if (dom('loginEmail') && email !== undefined && !emailEdited) dom('loginEmail').value = email;
  if (remember && dom('rememberCheck') && !rememberEdited) setCheck(dom('rememberCheck'), true);
}

function signedIn(user) {
  shell.challenge = '';
  shell.verifySession = '';
  resetSignInForm({});
  completeSignIn(user).catch(logFailure('post-sign-in steps'));
}

async function callSignIn(backend, email, remember) {
  await settledLogout();
  if (shell.challenge) return backend.call('VerifyTwoFA', shell.challenge, dom('loginCode').value.trim(), remember);
  return backend.call('Login', email, dom('loginPassword').value, shell.verifySession, remember);
}

async function submit() {
  const backend = shell.backend;
  if (busy || !backend) return;
  let email = '';
  if (!shell.challenge) {
    const field = dom('loginEmail');
    if (!field || !dom('loginPassword')) {
      return showSignInMessage('The sign-in form is incomplete. Reopen the launcher and try again.');
    }
    email = field.value.trim();
    if (!isEmailAddress(email)) return showSignInMessage('Enter a valid email address.');
  } else if (chosenMethod !== 'authenticator' && chosenMethod !== 'recovery') {
    return showSignInMessage('Choose an authenticator app or recovery code, or use your device key.');
  }
  clearSignInMessage();
  busy = true;
  const idleLabel = dom('loginSubmit')?.textContent ?? 'Sign in';
  setSubmit(shell.challenge ? 'Verifying…' : 'Signing in…', true);
  const stillCurrent = signInAttempt();
  let result;
  try {
    result = await callSignIn(backend, email, isChecked(dom('rememberCheck')));
  } catch (error) {
    result = { success: false, error: (error && error.message) || 'Network error — try again.' };
  } finally {
    busy = false;
  }
  // Another way signed the player in while this request was out; its
  // answer must not sign in again. The form is reset whenever the player
  // returns to it (log-out, expiry).
  if (!stillCurrent()) return;
  if (result && result.success && result.user) return signedIn(result.user);
  if (result && result.needs_2fa) return enterTwoFactor(result);
  setSubmit(idleLabel, false);
  showSignInMessage((result && result.error) || 'Sign-in failed.');
}

function wirePasswordToggle() {
  const toggle = dom('passwordToggle');
  const password = dom('loginPassword');
  if (!toggle || !password) return;
  toggle.addEventListener('click', () => {
    const shown = password.type === 'password';
    password.type = shown ? 'text' : 'password';
    toggle.textContent = shown ? 'hide' : 'show';
    toggle.setAttribute('aria-pressed', String(shown));
  });
}

function trackEdits() {
  dom('loginEmail')?.addEventListener('input', () => {
    emailEdited = true;
  });
  dom('rememberLabel')?.addEventListener('click', () => {
    rememberEdited = true;
  });
  dom('rememberCheck')?.addEventListener('keydown', (event) => {
    if (event.key === ' ' || event.key === 'Enter') rememberEdited = true;
  });
}

export function wireSignIn() {
  trackEdits();
  dom('loginForm')?.addEventListener('submit', (event) => {
    event.preventDefault();
    submit();
  });
  for (const id of ['loginEmail', 'loginPassword', 'loginCode']) {
    dom(id)?.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      submit();
    });
  }
  wirePasswordToggle();
  // The whole label toggles the box; a click on the box itself is handled
  // by the generic check control.
  dom('rememberLabel')?.addEventListener('click', (event) => {
    const box = dom('rememberCheck');
    if (!box || event.target.closest('.check')) return;
    event.preventDefault();
    setCheck(box, !isChecked(box));
  });
  dom('methodDevice')?.addEventListener('click', () => startBrowserPair({ deviceKey: true }));
  dom('methodAuthenticator')?.addEventListener('click', () => chooseMethod('authenticator'));
  dom('methodRecovery')?.addEventListener('click', () => chooseMethod('recovery'));
  dom('backToPasswordButton')?.addEventListener('click', () => {
    backToPassword();
    clearSignInMessage();
    dom('loginPassword')?.focus();
  });
  wireBrowserVerification();
  wireBrowserPair({ signedIn });
}
