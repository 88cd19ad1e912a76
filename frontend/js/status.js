// Applies the launcher status to the page, and the five-minute refresh of
// status and update state while the dashboard is shown.
import { renderAndroidQR, showClientCaption } from './home.js';
import { currentPane } from './panes.js';
import { dom, logFailure, setText, shell } from './shell-state.js';
import { launcherStatusEffects } from './status-rules.js';
import { pollForUpdate } from './titlebar.js';
import { showMaintenance } from './updating-pane.js';
import { DASHBOARD_VERSIONS, TITLEBAR_VERSION, showVersionLabels } from './version-labels.js';

export { showVersionLabels };

const REFRESH_PERIOD_MS = 300000;
const FIRST_UPDATE_POLL_MS = 5000;

function drawAndroidQR(url) {
  const target = dom('androidQR');
  if (target) renderAndroidQR(target, url).catch(logFailure('Android QR code'));
}

export function applyLauncherStatus(status) {
  const effects = launcherStatusEffects(status, shell);
  shell.lastMotd = effects.lastMotd;
  shell.maintenanceSeen = effects.maintenanceSeen;
  if (effects.versionLabel) {
    showVersionLabels(effects.versionLabel, DASHBOARD_VERSIONS);
    // A known update stays in the title bar until a check says otherwise.
    const update = shell.update?.available ? ` → v${shell.update.server}` : '';
    showVersionLabels(`${effects.versionLabel}${update}`, [TITLEBAR_VERSION]);
  }
  for (const toast of effects.toasts) {
    shell.backend.call('ShowToast', toast.title, toast.text).catch(logFailure('ShowToast'));
  }
  if (effects.motd) {
    setText('homeGreetingSub', effects.motd.text);
    setText('motdText', effects.motd.text);
    setText('motdDate', effects.motd.date);
    dom('motdCard')?.classList.remove('empty');
  }
  if (effects.playCaption) showClientCaption(effects.playCaption);
  if (effects.androidURL) {
    const button = dom('androidButton');
    if (button) button.dataset.href = effects.androidURL;
    drawAndroidQR(effects.androidURL);
  }
  if (effects.maintenance) showMaintenance(effects.maintenance);
}

export async function refreshLauncherStatus() {
  try {
    applyLauncherStatus(await shell.backend.call('GetLauncherStatus'));
  } catch (error) {
    logFailure('launcher status')(error);
  }
}

// Every five minutes, only while the dashboard shows (so never during
// maintenance), the status and then the update state; and one update poll
// shortly after start. Returns a stop function.
export function startStatusTimers() {
  const periodic = setInterval(async () => {
    if (currentPane() !== 'dashboard') return;
    await refreshLauncherStatus();
    await pollForUpdate();
  }, REFRESH_PERIOD_MS);
  const first = setTimeout(pollForUpdate, FIRST_UPDATE_POLL_MS);
  return () => {
    clearInterval(periodic);
    clearTimeout(first);
  };
}
