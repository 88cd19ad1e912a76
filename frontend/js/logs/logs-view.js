// The log viewer ("client-logs"): live tails of the client's and the
// launcher's logs, the crash files and the servers' logs in one virtual
// list, with level and text filters, pause, clear, copy, export and upload.
// It polls the active pane every 2 seconds while the view shows.
import { userHasPermission } from '../gating.js';
import { activeView, navigate } from '../navigation.js';
import { dom, shell } from '../shell-state.js';
import { VirtualList } from './logs-list.js';
import {
  clearPane, copiedSize, crashBadgeCount, crashEntryLabel, exportText, filterActive, makeTextFilter, newPane,
  statusText, visibleLines,
} from './log-rules.js';
import { SERVER_LABELS, pollPane } from './logs-poll.js';

export const POLL_INTERVAL_MS = 2000;
const VIEW_NAME = 'client-logs';

const PANE_TITLES = Object.freeze({
  combined: 'Combined client + launcher · live tail',
  client: 'Client log · live tail',
  launcher: 'Launcher log · live tail',
  crash: 'Crash logs',
});

const view = {
  active: 'combined',
  paused: false,
  polling: false,
  minLevel: 0,
  textFilter: null,
  crashChosen: '',
  crashList: [],
  serverSource: 'game',
};
const panes = {
  combined: newPane(PANE_TITLES.combined),
  client: newPane(PANE_TITLES.client),
  launcher: newPane(PANE_TITLES.launcher),
  crash: newPane(PANE_TITLES.crash),
  server: newPane(`${SERVER_LABELS.game} · remote tail`),
};
let list = null;

const canSeeServer = () => userHasPermission(shell.user, 'view server logs');
const activePane = () => panes[view.active];

function redraw() {
  const pane = activePane();
  const lines = visibleLines(view, pane);
  dom('logsTitle').textContent = pane.title;
  dom('logsStatus').textContent = statusText(view, pane, lines.length, pane.lines.length, view.active);
  list.show(lines);
}

function dropFilterCaches() {
  for (const pane of Object.values(panes)) pane.filtered = null;
}

function showCrashList() {
  const select = dom('logsCrashSelect');
  const options = view.crashList.length === 0
    ? [new Option('No crash dumps found', '')]
    : view.crashList.map((entry) => new Option(crashEntryLabel(entry), entry.path));
  select.replaceChildren(...options);
  select.value = view.crashChosen;
  const count = crashBadgeCount(view.crashList);
  const badge = dom('logsCrashBadge');
  badge.textContent = String(count);
  badge.classList.toggle('hide', count === 0);
}

export async function poll() {
  if (view.polling || view.paused) return;
  view.polling = true;
  const name = view.active;
  try {
    await pollPane(shell.backend, view, name, panes[name], { onCrashList: showCrashList });
  } finally {
    view.polling = false;
  }
  if (name === view.active) redraw();
}

function selectPane(name) {
  if (name === view.active || !panes[name]) return;
  if (name === 'server' && !canSeeServer()) return;
  activePane().scrollTop = dom('logsList').scrollTop;
  view.active = name;
  for (const tab of document.querySelectorAll('.logs-tab')) {
    tab.setAttribute('aria-selected', String(tab.dataset.pane === name));
    tab.tabIndex = tab.dataset.pane === name ? 0 : -1;
  }
  dom('logsCrashField').classList.toggle('hide', name !== 'crash');
  dom('logsServerField').classList.toggle('hide', name !== 'server');
  // Its own class: permission gating owns "hide" on the same button.
  dom('logsUpload').classList.toggle('logs-off', !(name === 'combined' || name === 'client'));
  dom('logsCopy').title = name === 'server'
    ? 'Copy the currently loaded, sanitized server tail' : 'Copy the active log to clipboard';
  dom('logsList').scrollTop = activePane().scrollTop;
  redraw();
  poll();
}

function selectServerSource(value) {
  view.serverSource = value === 'login' ? 'login' : 'game';
  const pane = panes.server;
  pane.lines = [];
  pane.filtered = null;
  pane.partials = {};
  pane.error = '';
  pane.cursors[view.serverSource] = { path: '', offset: 0, skipNext: false };
  pane.title = `${SERVER_LABELS[view.serverSource]} · loading…`;
  redraw();
  poll();
}

// The clipboard, or the browser's copy command when it is refused.
async function writeClipboard(text) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.append(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    if (!copied) throw new Error('the clipboard refused the text');
  }
}

// Runs `work` with the button showing `busy`; its answer text shows for
// `holdMs` (then the label comes back).
async function withButton(id, busy, work, holdMs = 2000) {
  const button = dom(id);
  const label = button.dataset.label ?? button.textContent;
  button.dataset.label = label;
  button.textContent = busy;
  button.disabled = true;
  let text;
  try {
    text = await work();
  } catch (error) {
    text = error.message;
  }
  button.textContent = text;
  button.disabled = false;
  setTimeout(() => {
    if (button.textContent === text) button.textContent = label;
  }, holdMs);
}

async function copyText() {
  const pane = activePane();
  const backend = shell.backend;
  if (view.active === 'crash' && view.crashChosen) return (await backend.call('GetCrashLog', view.crashChosen)).content;
  if (view.active === 'client') return (await backend.call('GetClientLogFull')).content;
  if (view.active === 'launcher') return (await backend.call('GetLauncherLogFull')).content;
  return exportText(pane.lines);
}

function copyActive() {
  return withButton('logsCopy', 'Copying…', async () => {
    let text;
    try {
      text = await copyText();
      if (!text) return 'Nothing to copy in this log view yet.';
      await writeClipboard(text);
    } catch (error) {
      return `Copy failed: ${error.message ?? error}`;
    }
    const lines = text.split('\n').filter((line) => line !== '').length;
    return `Copied · ${lines.toLocaleString()} lines · ${copiedSize(new TextEncoder().encode(text).length)}`;
  });
}

function exportActive() {
  const lines = visibleLines(view, activePane());
  return withButton('logsExport', 'Saving…', async () => {
    if (lines.length === 0) return 'No log lines to export.';
    try {
      const saved = await shell.backend.call('SaveLogTail', exportText(lines));
      return saved ? `Saved to ${saved}` : dom('logsExport').dataset.label;
    } catch (error) {
      return `Save failed: ${error.message ?? error}`;
    }
  }, 4000);
}

function uploadLog() {
  return withButton('logsUpload', 'Uploading…', async () => {
    try {
      const link = await shell.backend.call('UploadClientLog');
      if (!link) return 'Upload returned no URL.';
      await writeClipboard(link);
      return 'Link copied!';
    } catch (error) {
      return `Upload failed: ${error.message ?? error}`;
    }
  }, 2500);
}

function wireControls(section) {
  for (const tab of section.querySelectorAll('.logs-tab')) {
    tab.addEventListener('click', () => selectPane(tab.dataset.pane));
  }
  dom('logsLevel').addEventListener('change', (event) => {
    view.minLevel = Number(event.target.value) || 0;
    dropFilterCaches();
    redraw();
  });
  dom('logsFilter').addEventListener('input', (event) => {
    view.textFilter = makeTextFilter(event.target.value);
    dropFilterCaches();
    redraw();
  });
  dom('logsCrashSelect').addEventListener('change', (event) => {
    view.crashChosen = event.target.value;
    poll();
  });
  dom('logsServerSelect').addEventListener('change', (event) => selectServerSource(event.target.value));
  dom('logsPause').addEventListener('click', () => {
    view.paused = !view.paused;
    dom('logsPause').textContent = view.paused ? 'Resume' : 'Pause';
    redraw();
  });
  dom('logsClear').addEventListener('click', () => {
    clearPane(activePane());
    redraw();
    poll();
  });
  dom('logsCopy').addEventListener('click', copyActive);
  dom('logsExport').addEventListener('click', exportActive);
  dom('logsUpload').addEventListener('click', uploadLog);
  dom('logsSupport').addEventListener('click', () => navigate('support'));
  const listElement = dom('logsList');
  listElement.addEventListener('scroll', () => {
    const pane = activePane();
    pane.pinned = list.atBottom();
    pane.scrollTop = listElement.scrollTop;
    list.show(visibleLines(view, pane));
  }, { passive: true });
}

// Whether a filter is on, for tests and the status line; `settled` once no
// poll runs and no answer of the active pane is still to be skipped after a
// clear (what a test waits for before it writes lines it expects to see).
export function viewState() {
  const skipping = Object.values(activePane().cursors).some((cursor) => cursor.skipNext);
  return {
    active: view.active, paused: view.paused, filtered: filterActive(view), settled: !view.polling && !skipping,
  };
}

export function startView(section) {
  list = new VirtualList(dom('logsList'), dom('logsSpacer'));
  list.autoScroll = () => dom('logsAutoScroll').checked;
  list.pinned = () => activePane().pinned;
  wireControls(section);
  // Polls when the view opens, and every 2 seconds while it shows.
  new MutationObserver(() => {
    if (section.classList.contains('active')) poll();
  }).observe(section, { attributes: true, attributeFilter: ['class'] });
  setInterval(() => {
    if (activeView() === VIEW_NAME) poll();
  }, POLL_INTERVAL_MS);
  redraw();
  if (activeView() === VIEW_NAME) poll();
}
