// The dashboard half of the start: everything after the start-up update
// check (the sign-in pane, the dashboard and their wiring, the status, the
// news badge, the timers and the sign-in without the form). app.js imports
// it while the update check runs, so none of these modules stand between
// the page's load and its first native call.
import { loadAccount, wireAccount } from './account/account-view.js';
import { apiOrigin, webOrigin } from './build-settings.js';
import { wireGenericControls } from './controls.js';
import { SECOND_GROUP, loadDashboardViews, loadSlotGroup } from './fragments.js';
import { startHome } from './home.js';
import { wireLinks } from './links.js';
import { wireMapEditors } from './map-editors.js';
import { navigate, registerViewLoader } from './navigation.js';
import { currentPane } from './panes.js';
import { completeSignIn } from './post-sign-in.js';
import { wireSessionEnd } from './session-end.js';
import { logFailure, shell } from './shell-state.js';
import { signInAttempt } from './sign-in-flows.js';
import { refreshNewsBadge, wireSidebar } from './sidebar.js';
import { fillRememberedSignIn, wireSignIn } from './sign-in.js';
import { refreshLauncherStatus, showVersionLabels, startStatusTimers } from './status.js';
import { startTicketRefresh } from './support/support-badge.js';
import { enableUpdateButton } from './titlebar.js';
import { DASHBOARD_VERSIONS } from './version-labels.js';
import { BUILT_AT_START, VIEW_LIST } from './views.js';

const webHost = new URL(webOrigin).host;

async function startAppearance() {
  try {
    const appearance = await import('./appearance.js');
    appearance.initializeAppearance(await shell.backend.call('LoadConfig'));
  } catch (error) {
    logFailure('appearance')(error);
  }
}

function wireDashboard() {
  wireSignIn();
  wireSessionEnd();
  wireSidebar();
  wireMapEditors();
  wireGenericControls();
  wireAccount();
  registerViewLoader('account', loadAccount);
  document.addEventListener('click', (event) => {
    if (event.target.closest('#supportBundleBtn, #logBundle')) navigate('support');
  });
  wireLinks({ webOrigin, webHost, apiOrigin });
  enableUpdateButton();
  shell.backend.on('deep-link:ready', async () => {
    const result = await shell.backend.call('ConsumeDeepLink').catch(logFailure('ConsumeDeepLink'));
    if (result && result.success && result.user) completeSignIn(result.user).catch(logFailure('post-sign-in steps'));
  });
}

// The post-sign-in steps go on in the background: the privacy notice may
// wait for the user, and the start itself is done.
function signedInAtStart(user) {
  completeSignIn(user).catch(logFailure('post-sign-in steps'));
}

// On the sign-in pane: a pending deep link first, then a kept token; failing
// both, the remembered e-mail.
// The form is usable meanwhile: an answer that arrives after the player
// signed in another way is dropped.
async function signInWithoutForm() {
  const stillCurrent = signInAttempt();
  if (currentPane() === 'login') {
    const link = await shell.backend.call('ConsumeDeepLink').catch(logFailure('ConsumeDeepLink'));
    if (!stillCurrent()) return;
    if (link && link.success && link.user) return signedInAtStart(link.user);
  }
  if (currentPane() !== 'login') return;
  const kept = await shell.backend.call('RevalidateStoredToken').catch(logFailure('RevalidateStoredToken'));
  if (!stillCurrent()) return;
  if (kept && kept.success && kept.user) {
    fillRememberedSignIn({ email: kept.user.email || '' });
    return signedInAtStart(kept.user);
  }
  const settings = await shell.backend.call('LoadConfig').catch(logFailure('LoadConfig'));
  if (settings && stillCurrent()) fillRememberedSignIn({ email: settings.username || '', remember: settings.remember_me === true });
}

// The rest of the start, once the update check let it go on.
export async function startDashboard() {
  await loadSlotGroup(SECOND_GROUP);
  await loadDashboardViews(VIEW_LIST, BUILT_AT_START);
  // Only the labels that just arrived: the title bar's may already show the
  // update the check found ("v3.10 → v3.11").
  showVersionLabels(`v${shell.backend.version}`, DASHBOARD_VERSIONS);
  await startAppearance();
  startHome(shell.backend).catch(logFailure('home view'));
  wireDashboard();
  await refreshLauncherStatus();
  await refreshNewsBadge();
  startStatusTimers();
  startTicketRefresh();
  await signInWithoutForm();
}
