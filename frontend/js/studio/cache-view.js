// The cache overview: the source being edited, its six counts, and the change
// history with "Load older commits" and a Revert for single-file edits. Every
// text from the services is set as text, never as markup.
import { registerViewLoader } from '../navigation.js';
import { dom, logFailure, shell } from '../shell-state.js';
import {
  COUNTS, countText, mergeHistory, revertPath, revertPrompt, sourceLine, whenText,
} from './cache-rules.js';
import { loadRepackPanel, startRepackPanel } from './repack-panel.js';

const HISTORY_PAGE = 30;

const history = { entries: [], cursor: '', hasMore: false };

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function showCounts(stats) {
  for (const [key] of COUNTS) dom(`cacheCount-${key}`).textContent = countText(stats, key);
}

export async function loadOverview() {
  showCounts('loading');
  const source = await shell.backend.call('CacheGetActiveSource').catch(() => null);
  dom('cacheSourceName').textContent = source ? sourceLine(source) : '?';
  dom('cacheSourceUrl').textContent = source?.url ?? '';
  let stats = null;
  try {
    stats = await shell.backend.call('CacheGetStats');
  } catch (error) {
    logFailure('CacheGetStats')(error);
  }
  showCounts(stats);
  dom('cacheStatsError').textContent = stats?.error ?? '';
}

function historyItem(entry) {
  const item = element('li', 'cache-commit');
  item.dataset.sha = String(entry.sha ?? '');
  const head = element('div', 'cache-commit-head');
  head.append(element('span', 'cache-commit-sha', entry.short_sha ?? ''), element('span', 'cache-commit-subject', entry.subject ?? ''));
  const meta = element('p', 'cache-commit-meta', `${entry.author_name ?? ''} · ${whenText(entry.when)} · ${entry.file_count ?? 0} file(s)`);
  item.append(head, meta);
  const path = revertPath(entry);
  if (path !== null) {
    const revert = element('button', 'button button-outline cache-revert', 'Revert');
    revert.type = 'button';
    revert.setAttribute('aria-label', `Revert ${path}`);
    revert.addEventListener('click', () => { revertEntry(entry, path).catch(logFailure('CacheRevertFile')); });
    item.append(revert);
  }
  return item;
}

function drawHistory() {
  dom('cacheHistory').replaceChildren(...history.entries.map(historyItem));
  dom('cacheHistoryEmpty').classList.toggle('hide', history.entries.length > 0);
  dom('cacheHistoryMore').classList.toggle('hide', !history.hasMore);
}

async function loadHistoryPage() {
  dom('cacheHistoryStatus').textContent = '';
  let page;
  try {
    page = await shell.backend.call('CacheGetVcsLog', '', HISTORY_PAGE, history.cursor);
  } catch (error) {
    dom('cacheHistoryStatus').textContent = `Couldn't load the history: ${error.message}`;
    return;
  }
  history.entries = mergeHistory(history.entries, page);
  history.hasMore = page?.has_more === true;
  history.cursor = history.hasMore ? String(page.next_cursor ?? '') : '';
  drawHistory();
}

export async function reloadHistory() {
  Object.assign(history, { entries: [], cursor: '', hasMore: false });
  await loadHistoryPage();
}

async function revertEntry(entry, path) {
  if (!window.confirm(revertPrompt(path))) return;
  let result;
  try {
    result = await shell.backend.call('CacheRevertFile', entry.sha, path);
  } catch (error) {
    dom('cacheHistoryStatus').textContent = error.message;
    return;
  }
  if (result?.ok === true) {
    await reloadHistory();
    dom('cacheHistoryStatus').textContent = `Reverted ${path}.`;
  } else {
    dom('cacheHistoryStatus').textContent = result?.error || 'The revert did not complete.';
  }
}

async function loadView() {
  await Promise.all([loadOverview(), reloadHistory(), loadRepackPanel()]);
}

// Runs once, when the view's parts are first in (views.js).
export function startView(section) {
  startRepackPanel(section);
  dom('cacheRefresh').addEventListener('click', () => { loadOverview().catch(logFailure('cache overview')); });
  dom('cacheHistoryMore').addEventListener('click', () => { loadHistoryPage().catch(logFailure('CacheGetVcsLog')); });
  registerViewLoader('cache', loadView);
}
