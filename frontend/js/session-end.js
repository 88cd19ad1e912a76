// Leaving the dashboard for the sign-in pane: the log-out button, and an
// expired authorisation reported by the native side ("auth:required").
import { gateForUser } from './authority.js';
import { trackLogout } from './logout-gate.js';
import { activeView, forgetLoadedViews, forgetView } from './navigation.js';
import { setPane } from './panes.js';
import { resetSignInForm } from './sign-in.js';
import { EXPIRED_SIGN_IN_MESSAGE } from './sign-in-rules.js';
import { dom, logFailure, shell } from './shell-state.js';

function forgetSignIn() {
  shell.challenge = '';
  shell.verifySession = '';
  gateForUser(null);
}

export async function logOut() {
  const button = dom('logoutButton');
  if (button) button.disabled = true;
  try {
    await trackLogout(shell.backend.call('Logout').catch(logFailure('Logout')));
    forgetSignIn();
    forgetLoadedViews();
    resetSignInForm({});
    setPane('login');
    dom('loginPassword')?.focus();
  } finally {
    if (button) button.disabled = false;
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
  await trackLogout(shell.backend.call('Logout').catch(logFailure('Logout')));
  if (email) return;
  try {
    const settings = await shell.backend.call('LoadConfig');
    const field = dom('loginEmail');
    if (field && settings && settings.username) field.value = settings.username;
  } catch (error) {
    logFailure('LoadConfig')(error);
  }
}

export function wireSessionEnd() {
  dom('logoutButton')?.addEventListener('click', logOut);
  shell.backend.on('auth:required', handleAuthRequired);
}
