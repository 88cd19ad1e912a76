// The launcher's page shell: assembles the page from its fragments, connects
// to the native side, runs the start-up sequence and wires every part of the
// shell; the part of the start after the update check is dashboard-start.js.
// body[data-ready] becomes "true" once the start finished (signed in, on the
// sign-in pane, or stopped by maintenance) and "failed" when the repair
// screen shows.
import { startAppIconClock } from './app-icon.js';
import { installAuthorityGlobals } from './authority.js';
import { webOrigin } from './build-settings.js';
import { FIRST_GROUP, loadSlotGroup } from './fragments.js';
import { initializeNativeBackend, openExternalPage } from './native-backend.js';
import { setPane } from './panes.js';
import { shell } from './shell-state.js';
import { applyUpdateState, wireTitlebar } from './titlebar.js';
import { UPDATE_FAILED, checkingForUpdates, startupUpdateStep } from './update-rules.js';
import { showMaintenance, showRepairScreen, showUpdateProgress, showUpdating } from './updating-pane.js';
import { showVersionLabels } from './version-labels.js';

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

async function start() {
  startAppIconClock();
  installAuthorityGlobals();
  // The native side answers its first call only once its own start is over,
  // so the call goes out while the first fragments load.
  const connecting = initializeNativeBackend({ webHost });
  connecting.catch(() => {}); // awaited below, after the fragments
  await loadSlotGroup(FIRST_GROUP);
  wireTitlebar();
  shell.backend = await connecting;
  // The modules of the sign-in pane and the dashboard load while the update
  // check runs; only the ones above stand before the first native call.
  const dashboard = import('./dashboard-start.js');
  dashboard.catch(() => {}); // a start that ends in maintenance never awaits it
  showVersionLabels(`v${shell.backend.version}`);
  catchDeveloperToolsKey();
  shell.backend.on('update:progress', showUpdateProgress);
  if ((await checkForLauncherUpdate()) === 'maintenance') return;
  await (await dashboard).startDashboard();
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
