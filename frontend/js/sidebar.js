// The dashboard's sidebar: collapsing, navigation, folders, keyboard moves
// between entries, and the news badge.
import { navigate, setFolderOpen } from './navigation.js';
import { dom, logFailure, shell } from './shell-state.js';
import { newsBadgeText } from './status-rules.js';

function visibleEntries(sidebar) {
  return [...sidebar.querySelectorAll('.nav-item, .nav-folder-toggle, .nav-editor')].filter(
    (entry) => entry.offsetParent !== null,
  );
}

// Up and down arrows move between the visible entries, Home and End jump to
// the ends, as in any list of links.
function moveFocus(sidebar, event) {
  const keys = { ArrowDown: 1, ArrowUp: -1, Home: 'first', End: 'last' };
  const step = keys[event.key];
  if (!step || !event.target.closest('.nav-item, .nav-folder-toggle')) return;
  const entries = visibleEntries(sidebar);
  const index = entries.indexOf(document.activeElement);
  let next;
  if (step === 'first') next = entries[0];
  else if (step === 'last') next = entries[entries.length - 1];
  else next = entries[(index + step + entries.length) % entries.length];
  if (!next) return;
  event.preventDefault();
  next.focus();
}

export function wireSidebar() {
  const sidebar = dom('sidebar');
  const dashboard = dom('paneDashboard');
  if (!sidebar || !dashboard) return;
  dom('sidebarCollapse')?.addEventListener('click', (event) => {
    const collapsed = dashboard.classList.toggle('collapsed');
    event.currentTarget.setAttribute('aria-expanded', String(!collapsed));
  });
  for (const entry of sidebar.querySelectorAll('[data-view]')) {
    entry.addEventListener('click', () => navigate(entry.dataset.view));
  }
  for (const toggle of sidebar.querySelectorAll('.nav-folder-toggle')) {
    toggle.addEventListener('click', () => {
      const folder = toggle.closest('.nav-folder');
      if (folder) setFolderOpen(folder, !folder.classList.contains('open'));
    });
  }
  sidebar.addEventListener('keydown', (event) => moveFocus(sidebar, event));
}

export async function refreshNewsBadge() {
  const badge = dom('newsBadge');
  if (!badge) return;
  let text = null;
  try {
    text = newsBadgeText(await shell.backend.call('GetNews'));
  } catch (error) {
    logFailure('news badge')(error);
  }
  badge.textContent = text ?? '';
  badge.classList.toggle('hide', text === null);
}
