// The dashboard's sidebar: collapsing, navigation, folders, keyboard moves
// between entries, and the news badge.
import { navigate, setFolderOpen, sidebarCollapsed } from './navigation.js';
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

function closeFlyouts(sidebar) {
  for (const folder of sidebar.querySelectorAll('.nav-folder.open')) setFolderOpen(folder, false);
}

// With the sidebar collapsed a folder opens as a flyout beside its toggle,
// with its entries' labels; one flyout at a time.
function placeFlyout(sidebar, folder) {
  const toggle = folder.querySelector('.nav-folder-toggle');
  const items = folder.querySelector('.nav-folder-items');
  if (!toggle || !items) return;
  const box = toggle.getBoundingClientRect();
  items.style.left = `${sidebar.getBoundingClientRect().right + 6}px`;
  items.style.top = `${box.top}px`;
  // Keep the flyout inside the window when the toggle sits low.
  const overflow = items.getBoundingClientRect().bottom - window.innerHeight + 8;
  if (overflow > 0) items.style.top = `${Math.max(8, box.top - overflow)}px`;
}

function openFlyout(sidebar, folder) {
  closeFlyouts(sidebar);
  setFolderOpen(folder, true);
  placeFlyout(sidebar, folder);
}

// An open flyout follows its toggle when the list scrolls or the window
// changes size.
function followToggle(sidebar) {
  const open = sidebar.querySelector('.nav-folder.open');
  if (open && sidebarCollapsed()) placeFlyout(sidebar, open);
}

function toggleFolder(sidebar, folder) {
  const open = folder.classList.contains('open');
  if (!sidebarCollapsed()) return setFolderOpen(folder, !open);
  if (open) return setFolderOpen(folder, false);
  openFlyout(sidebar, folder);
  visibleEntries(folder.querySelector('.nav-folder-items'))[0]?.focus();
}

// Flyouts close on a choice, a click elsewhere, Escape and when the sidebar
// expands again; the folders then show the way they did before.
function wireFlyouts(sidebar) {
  sidebar.querySelector('.nav')?.addEventListener('scroll', () => followToggle(sidebar), { passive: true });
  window.addEventListener('resize', () => followToggle(sidebar));
  sidebar.addEventListener('click', (event) => {
    if (sidebarCollapsed() && event.target.closest('.nav-folder-items .nav-item[data-view]')) closeFlyouts(sidebar);
  });
  document.addEventListener('click', (event) => {
    if (sidebarCollapsed() && !event.target.closest('.nav-folder')) closeFlyouts(sidebar);
  });
  sidebar.addEventListener('keydown', (event) => {
    const folder = event.target.closest('.nav-folder.open');
    if (event.key !== 'Escape' || !folder || !sidebarCollapsed()) return;
    event.preventDefault();
    setFolderOpen(folder, false);
    folder.querySelector('.nav-folder-toggle')?.focus();
  });
}

export function wireSidebar() {
  const sidebar = dom('sidebar');
  const dashboard = dom('paneDashboard');
  if (!sidebar || !dashboard) return;
  dom('sidebarCollapse')?.addEventListener('click', (event) => {
    const collapsed = dashboard.classList.toggle('collapsed');
    event.currentTarget.setAttribute('aria-expanded', String(!collapsed));
    closeFlyouts(sidebar);
    if (!collapsed) {
      for (const toggle of sidebar.querySelectorAll('.nav-folder-toggle.active')) setFolderOpen(toggle.closest('.nav-folder'), true);
    }
  });
  for (const entry of sidebar.querySelectorAll('[data-view]')) {
    entry.addEventListener('click', () => navigate(entry.dataset.view));
  }
  for (const toggle of sidebar.querySelectorAll('.nav-folder-toggle')) {
    toggle.addEventListener('click', () => {
      const folder = toggle.closest('.nav-folder');
      if (folder) toggleFolder(sidebar, folder);
    });
  }
  wireFlyouts(sidebar);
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
