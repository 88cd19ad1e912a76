// The launcher's page shell: assembles the page from its fragments, connects
// to the native side, runs the start-up sequence and wires every part of the
// shell. body[data-ready] becomes "true" once the start finished (signed in,
// on the sign-in pane, or stopped by maintenance) and "failed" when the
// repair screen shows.
import { loadAccount, wireAccount } from './account/account-view.js';
import { loadNews, wireNews } from './news/news-view.js';
import { startAppIconClock } from './app-icon.js';
import { installAuthorityGlobals } from './authority.js';
import { apiOrigin, webOrigin } from './build-settings.js';
import { wireGenericControls } from './controls.js';
import { FIRST_GROUP, SECOND_GROUP, loadDashboardViews, loadSlotGroup } from './fragments.js';
import { startHome } from './home.js';
import { wireLinks } from './links.js';
import { wireMapEditors } from './map-editors.js';
import { initializeNativeBackend, openExternalPage } from './native-backend.js';
import { navigate, registerViewLoader } from './navigation.js';
import { currentPane, setPane } from './panes.js';
import { completeSignIn } from './post-sign-in.js';
import { wireSessionEnd } from './session-end.js';
import { logFailure, shell } from './shell-state.js';
import { signInAttempt } from './sign-in-flows.js';
import { refreshNewsBadge, wireSidebar } from './sidebar.js';
import { fillRememberedSignIn, wireSignIn } from './sign-in.js';
import { refreshLauncherStatus, showVersionLabels, startStatusTimers } from './status.js';
import { applyUpdateState, enableUpdateButton, wireTitlebar } from './titlebar.js';
import { UPDATE_FAILED, checkingForUpdates, startupUpdateStep } from './update-rules.js';
import { showMaintenance, showRepairScreen, showUpdateProgress, showUpdating } from './updating-pane.js';
import { VIEW_LIST } from './views.js';

const webHost = new URL(webOrigin).host;
const UPDATE_FAILURE_PAUSE_MS = 1500;

function markReady(state) {
  document.body.dataset.ready = state;
}

// Ctrl+Shift+I opens the developer tools where the native side allows it.
// Registered in the capture phase so no other handler sees the keys first.
function catchDeveloperToolsKey() {
  window.addEventListener('keydown', (event) => {
    const isShortcut = event.ctrlKey && event.shiftKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'i';
    if (!isShortcut) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.repeat) return;
    shell.backend.call('OpenDeveloperTools').catch((error) => console.info('developer tools:', error.message));
  }, { capture: true });
}

// The start-up update check. Resolves "maintenance" when the start must end
// on the updating pane, "continue" otherwise (the sign-in pane is showing).
async function checkForLauncherUpdate() {
  showUpdating({ ...checkingForUpdates(webHost), width: '0%', percent: '0%' });
  let status;
  try {
    status = await shell.backend.call('CheckForUpdate');
  } catch (error) {
    console.warn('update check failed:', error.message);
    setPane('login');
    return 'continue';
  }
  applyUpdateState(status);
  const step = startupUpdateStep(status);
  if (step.kind === 'maintenance') {
    showMaintenance(step);
    return 'maintenance';
  }
  if (step.kind === 'update') {
    showUpdating({ title: step.title, detail: step.detail });
    try {
      await shell.backend.call('PerformSelfUpdate');
    } catch {
      showUpdating(UPDATE_FAILED);
      await new Promise((resolve) => setTimeout(resolve, UPDATE_FAILURE_PAUSE_MS));
    }
  }
  setPane('login');
  return 'continue';
}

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
  wireNews();
  registerViewLoader('news', loadNews);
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

async function start() {
  startAppIconClock();
  installAuthorityGlobals();
  await loadSlotGroup(FIRST_GROUP);
  wireTitlebar();
  shell.backend = await initializeNativeBackend({ webHost });
  showVersionLabels(`v${shell.backend.version}`);
  catchDeveloperToolsKey();
  shell.backend.on('update:progress', showUpdateProgress);
  if ((await checkForLauncherUpdate()) === 'maintenance') return;
  await loadSlotGroup(SECOND_GROUP);
  await loadDashboardViews(VIEW_LIST);
  showVersionLabels(`v${shell.backend.version}`);
  await startAppearance();
  startHome(shell.backend).catch(logFailure('home view'));
  wireDashboard();
  await refreshLauncherStatus();
  await refreshNewsBadge();
  startStatusTimers();
  await signInWithoutForm();
}

start().then(
  () => markReady('true'),
  (error) => {
    const canOpen = Boolean(shell.backend || typeof window.talvo?.invoke === 'function');
    showRepairScreen(error, webHost, canOpen ? () => openExternalPage(webOrigin) : null);
    if (shell.backend) {
      shell.backend.call('LogFrontendError', (error && error.message) || 'unknown startup error').catch(() => {});
    }
    markReady('failed');
  },
);
