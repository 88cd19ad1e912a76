// The server view: the players online with their kick and ban buttons, the
// maintenance switch and the message-of-the-day broadcast. Players refresh
// every 5 seconds while the view is the active one. Every text from the
// services is set as text.
import { applyPermissionGating } from '../authority.js';
import { dom, logFailure, setText, shell } from '../shell-state.js';
import { refreshLauncherStatus } from '../status.js';
import { refreshWhileActive } from '../view-poll.js';
import {
  banConfirmation, banHours, banQuestion, banReason, maintenanceRequest, onlineTotal, playerRow,
} from './server-rules.js';

const PLAYERS_PERIOD_MS = 5000;
const RELOAD_AFTER_ACTION_MS = 800;
const MOTD_DONE = 'MOTD updated. Every launcher picks it up on its next /api/launcher poll (within 30s).';

function message(error) {
  return (error && error.message) || String(error);
}

function cell(text, className) {
  const td = document.createElement('td');
  if (className) td.className = className;
  td.textContent = text;
  return td;
}

function actionButton(label, permission, onClick) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'button button-outline';
  button.textContent = label;
  button.dataset.requiresPermission = permission;
  button.addEventListener('click', () => onClick(button));
  return button;
}

function reloadSoon() {
  setTimeout(() => {
    loadPlayers().catch(logFailure('live players'));
  }, RELOAD_AFTER_ACTION_MS);
}

async function kick(username, button) {
  if (!window.confirm(`Kick ${username} from the game?`)) return;
  const label = button.textContent;
  button.disabled = true;
  try {
    await shell.backend.call('KickPlayer', username);
    button.textContent = 'Kicked';
    reloadSoon();
  } catch (error) {
    button.disabled = false;
    button.textContent = label;
    window.alert(`Kick failed: ${message(error)}`);
  }
}

async function ban(username, button) {
  const answer = banHours(window.prompt(banQuestion(username), '24'));
  if (answer.cancel) return;
  if (answer.error) {
    window.alert(answer.error);
    return;
  }
  const reason = banReason(window.prompt('Reason (shown on appeal):', ''));
  if (!window.confirm(banConfirmation(username, answer.hours))) return;
  button.disabled = true;
  try {
    await shell.backend.call('BanPlayer', username, reason, answer.hours);
    button.textContent = 'Banned';
    reloadSoon();
  } catch (error) {
    button.disabled = false;
    window.alert(`Ban failed: ${message(error)}`);
  }
}

function playerItem(player) {
  const row = playerRow(player);
  const tr = document.createElement('tr');
  const rank = cell(row.rank, 'staff-rank');
  if (row.tone) rank.dataset.tone = row.tone;
  const actionCell = document.createElement('td');
  const actions = document.createElement('div');
  actions.className = 'staff-actions';
  actionCell.append(actions);
  actions.append(
    actionButton('Kick', 'game.command.kick', (button) => kick(row.username, button)),
    actionButton('Ban', 'game.moderation.punish', (button) => ban(row.username, button)),
  );
  for (const button of actions.querySelectorAll('button')) button.setAttribute('aria-label', `${button.textContent} ${row.username}`);
  tr.append(cell(row.username, 'staff-name'), rank, cell(row.location), cell(row.combat), cell(row.login), actionCell);
  return tr;
}

export async function loadPlayers() {
  const empty = dom('serverEmpty');
  let players;
  try {
    players = await shell.backend.call('GetLivePlayers');
  } catch (error) {
    logFailure('GetLivePlayers')(error);
    setText('serverTotal', 'Unavailable');
    dom('serverRows').replaceChildren();
    empty.textContent = 'Could not load live players. Try refreshing.';
    empty.classList.remove('hide');
    return;
  }
  const list = Array.isArray(players) ? players : [];
  setText('serverTotal', onlineTotal(list));
  dom('serverRows').replaceChildren(...list.map(playerItem));
  empty.textContent = list.length === 0 ? 'No players online, or server is offline.' : '';
  empty.classList.toggle('hide', list.length > 0);
  dom('serverTable').classList.toggle('hide', list.length === 0);
  applyPermissionGating(dom('serverRows'));
}

async function loadMaintenance() {
  try {
    const status = await shell.backend.call('GetLauncherStatus');
    dom('serverMaintenance').checked = Boolean(status?.maintenance);
  } catch (error) {
    logFailure('GetLauncherStatus')(error);
  }
}

async function toggleMaintenance(input) {
  const on = input.checked;
  const request = maintenanceRequest(on, on ? window.prompt('Maintenance message (shown on every launcher):', '') : '');
  if (request === null) {
    input.checked = !on;
    return;
  }
  input.disabled = true;
  try {
    await shell.backend.call('SetMaintenance', request.enabled, request.message);
    await refreshLauncherStatus();
  } catch (error) {
    input.checked = !on;
    window.alert(`Maintenance toggle failed: ${message(error)}`);
  } finally {
    input.disabled = false;
  }
}

async function broadcastMotd(button) {
  const text = window.prompt('New MOTD (broadcast to every launcher Home tab):', '');
  if (text === null) return;
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Broadcasting…';
  try {
    await shell.backend.call('BroadcastMOTD', text);
    window.alert(MOTD_DONE);
  } catch (error) {
    window.alert(`Broadcast failed: ${message(error)}`);
  } finally {
    button.disabled = false;
    button.textContent = label;
  }
}

// Runs once, when the view's parts are first in (views.js).
export function startView(section) {
  const maintenance = dom('serverMaintenance');
  maintenance.addEventListener('change', () => {
    toggleMaintenance(maintenance).catch(logFailure('maintenance'));
  });
  const motd = dom('serverMotd');
  motd.addEventListener('click', () => {
    broadcastMotd(motd).catch(logFailure('MOTD'));
  });
  dom('serverRefresh').addEventListener('click', () => {
    loadPlayers().catch(logFailure('live players'));
  });
  applyPermissionGating(section);
  refreshWhileActive(section, PLAYERS_PERIOD_MS, {
    onShow: () => {
      loadPlayers().catch(logFailure('live players'));
      loadMaintenance().catch(logFailure('maintenance state'));
    },
    tick: () => {
      loadPlayers().catch(logFailure('live players'));
    },
  });
}
