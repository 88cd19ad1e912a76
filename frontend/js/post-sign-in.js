// What follows every successful sign-in, whichever way it came: password,
// two-factor, browser, deep link or a kept token.
import { gateForUser } from './authority.js';
import { focusActiveView, navigate } from './navigation.js';
import { setPane } from './panes.js';
import { logFailure, setText, shell } from './shell-state.js';
import { endPendingSignInFlows } from './sign-in-flows.js';
import { refreshTicketsQuietly } from './support/support-badge.js';

function displayName(user) {
  return user.name || user.game_username || user.email || 'Adventurer';
}

export async function completeSignIn(user) {
  endPendingSignInFlows();
  shell.authGuard = false;
  setText('homeGreetingName', displayName(user));
  setText('accountName', displayName(user));
  setText('accountEmail', user.email || '');
  gateForUser(user);
  setPane('dashboard');
  focusActiveView();
  const focused = document.activeElement;
  const backend = shell.backend;
  // The privacy notice comes before the first device report.
  await backend.call('ShowPrivacyNoticeIfNeeded').catch(logFailure('ShowPrivacyNoticeIfNeeded'));
  backend.call('ObserveDevice').catch(logFailure('ObserveDevice'));
  refreshTicketsQuietly();
  try {
    const tab = await backend.call('LastTab');
    // Follow the remembered view with the focus, unless the player moved it.
    if (tab && tab !== 'home' && navigate(tab) && document.activeElement === focused) focusActiveView();
  } catch (error) {
    logFailure('LastTab')(error);
  }
  const { startLoaderFlow } = await import('./home.js');
  startLoaderFlow(backend);
}
