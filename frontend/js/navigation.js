// Moving between dashboard views: the active marks in the sidebar and the
// main area, folder state, the view loaders and the remembered tab.
import { mainArea } from './panes.js';
import { dom, logFailure, shell } from './shell-state.js';
import { shouldRunLoader } from './views.js';

const loaders = new Map();

// A view module registers the function that fills its section; it runs the
// first time the view opens in a sign-in period (every time for the views
// that always reload).
export function registerViewLoader(name, loader) {
  loaders.set(name, loader);
}

function viewSection(name) {
  return mainArea()?.querySelector(`section.view[data-view="${CSS.escape(name)}"]`) ?? null;
}

export function activeView() {
  return mainArea()?.querySelector('section.view.active')?.dataset.view ?? null;
}

export function forgetLoadedViews() {
  shell.loadedViews.clear();
}

export function forgetView(name) {
  if (name) shell.loadedViews.delete(name);
}

function markSidebar(name) {
  const sidebar = dom('sidebar');
  if (!sidebar) return;
  for (const element of sidebar.querySelectorAll('[data-view].active, .nav-folder-toggle.active')) {
    element.classList.remove('active');
  }
  for (const element of sidebar.querySelectorAll(`[data-view="${CSS.escape(name)}"]`)) {
    element.classList.add('active');
    const folder = element.closest('.nav-folder');
    if (folder) setFolderOpen(folder, true, true);
  }
  const settingsRow = sidebar.querySelector('[data-view="settings"]');
  if (settingsRow) {
    if (name === 'settings') settingsRow.setAttribute('aria-current', 'page');
    else settingsRow.removeAttribute('aria-current');
  }
}

export function setFolderOpen(folder, open, active = false) {
  folder.classList.toggle('open', open);
  const toggle = folder.querySelector('.nav-folder-toggle');
  if (!toggle) return;
  toggle.setAttribute('aria-expanded', String(open));
  if (active) toggle.classList.add('active');
}

// Shows the view; names without a section are ignored (returns false).
export function navigate(name) {
  const section = viewSection(name);
  if (!section) return false;
  for (const open of mainArea().querySelectorAll('section.view.active')) open.classList.remove('active');
  section.classList.add('active');
  markSidebar(name);
  mainArea().scrollTo(0, 0);
  if (shouldRunLoader(name, shell.loadedViews)) {
    shell.loadedViews.add(name);
    const loader = loaders.get(name);
    if (loader) Promise.resolve().then(() => loader(section)).catch(logFailure(`${name} view`));
  }
  shell.backend?.call('SetLastTab', name).catch(logFailure('SetLastTab'));
  return true;
}
