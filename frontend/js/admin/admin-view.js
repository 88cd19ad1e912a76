// The admin view: the game server's state and the back office's counters,
// and six cards that open the web dashboard's pages through the hand-off.
// The state refreshes every 5 seconds while the view is the active one.
import { navigate } from '../navigation.js';
import { dom, logFailure, setText, shell } from '../shell-state.js';
import { refreshWhileActive } from '../view-poll.js';
import { ADMIN_LINKS, adminCounters, serverStateView } from './admin-rules.js';

const STATE_PERIOD_MS = 5000;

export async function loadServerState() {
  let state = null;
  try {
    state = await shell.backend.call('GetServerState');
  } catch (error) {
    logFailure('GetServerState')(error);
  }
  const view = serverStateView(state);
  setText('adminStatus', view.status);
  dom('adminStatusDot').dataset.tone = view.tone;
  setText('adminPlayers', view.players);
  setText('adminUptime', view.uptime);
  setText('adminFreshness', view.freshness);
}

export async function loadAdminStats() {
  let stats;
  try {
    stats = await shell.backend.call('GetAdminStats');
  } catch (error) {
    logFailure('GetAdminStats')(error);
    for (const id of ['adminVersions', 'adminAppeals', 'adminLogs', 'adminPermissions']) setText(id, 'Unavailable');
    return;
  }
  const counters = adminCounters(stats);
  setText('adminVersions', counters.versions ?? '—');
  setText('adminAppeals', counters.appeals);
  setText('adminBans', counters.appealsCaption);
  setText('adminLogs', counters.logs);
  setText('adminBundles', counters.logsCaption);
  setText('adminPermissions', counters.permissions);
}

function loadAll() {
  return Promise.all([loadServerState(), loadAdminStats()]);
}

// Runs once, when the view's parts are first in (views.js).
export function startView(section) {
  dom('adminRefresh').addEventListener('click', () => {
    loadAll().catch(logFailure('admin'));
  });
  dom('adminSupportBundle').addEventListener('click', () => navigate('support'));
  for (const card of section.querySelectorAll('[data-admin-link]')) {
    card.addEventListener('click', () => {
      const path = ADMIN_LINKS[card.dataset.adminLink];
      shell.backend.call('OpenWithHandoff', path).catch(logFailure('OpenWithHandoff'));
    });
  }
  refreshWhileActive(section, STATE_PERIOD_MS, {
    onShow: () => {
      loadAll().catch(logFailure('admin'));
    },
    tick: () => {
      loadServerState().catch(logFailure('admin state'));
    },
  });
}
