// Leaving the dashboard for the sign-in pane: the log-out button, and an
// expired authorisation reported by the native side ("auth:required").
import { gateForUser } from './authority.js';
import { trackLogout } from './logout-gate.js';
import { activeView, forgetLoadedViews, forgetView } from './navigation.js';
import { setPane } from './panes.js';
import { fillRememberedSignIn, resetSignInForm } from './sign-in.js';
import { EXPIRED_SIGN_IN_MESSAGE } from './sign-in-rules.js';
import { dom, logFailure, shell } from './shell-state.js';
import { showSupportBadge } from './support/support-badge.js';

function forgetSignIn() {
  shell.challenge = '';
  shell.verifySession = '';
  gateForUser(null);
}

// Logout may wait up to 15 seconds for the services; the button says so
// meanwhile (in words, and by its pulsing icon when the sidebar is collapsed).
function showSigningOut(button, busy) {
  if (!button) return;
  button.disabled = busy;
  button.classList.toggle('busy', busy);
  button.setAttribute('aria-busy', String(busy));
  const text = busy ? 'Signing out…' : 'Log out';
  button.title = text;
  const label = button.querySelector('.nav-label');
  if (label) label.textContent = text;
}

// After a sign-out, whichever way it went: no user, no pending sign-in, no
// loaded views, and the sign-in pane ready for the next one.
export function returnToSignIn() {
  forgetSignIn();
  forgetLoadedViews();
  showSupportBadge([]);
  resetSignInForm({});
  setPane('login');
  dom('loginPassword')?.focus();
}

// "Revoke all": the native side signs out locally only when the services
// ended every session, so a failure leaves the page signed in (and throws).
export async function logOutEverywhere() {
  const call = shell.backend.call('LogoutAll');
  trackLogout(call);
  await call;
  returnToSignIn();
}

export async function logOut() {
  const button = dom('logoutButton');
  showSigningOut(button, true);
  try {
    await trackLogout(shell.backend.call('Logout').catch(logFailure('Logout')));
    returnToSignIn();
  } finally {
    showSigningOut(button, false);
  }
}

// Handled once until the next sign-in clears the guard: repeated 401s of
// requests already under way change nothing.
export async function handleAuthRequired() {
  if (shell.authGuard) return;
  shell.authGuard = true;
  const email = shell.user?.email || '';
  forgetView(activeView()); // so it loads afresh after the next sign-in
  forgetSignIn();
  resetSignInForm({ email, message: EXPIRED_SIGN_IN_MESSAGE, tone: 'notice' });
  setPane('login');
  // The first field still to fill.
  dom(email ? 'loginPassword' : 'loginEmail')?.focus();
  await trackLogout(shell.backend.call('Logout').catch(logFailure('Logout')));
  if (email) return;
  try {
    const settings = await shell.backend.call('LoadConfig');
    if (settings && settings.username) fillRememberedSignIn({ email: settings.username });
  } catch (error) {
    logFailure('LoadConfig')(error);
  }
}

export function wireSessionEnd() {
  dom('logoutButton')?.addEventListener('click', logOut);
  shell.backend.on('auth:required', handleAuthRequired);
}
