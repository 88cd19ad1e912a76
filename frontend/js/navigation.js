// Moving between dashboard views: the active marks in the sidebar and the
// main area, folder state, the view loaders and the remembered tab.
import { mainArea } from './panes.js';
import { dom, logFailure, shell } from './shell-state.js';
import { loadViewParts } from './view-parts.js';
import { shouldRunLoader } from './views.js';

const loaders = new Map();

// A view module registers the function that fills its section; it runs the
// first time the view opens in a sign-in period (every time for the views
// that always reload), once the view's parts are loaded (view-parts.js).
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
  // Assistive technology announces the entry of the view that shows.
  for (const element of sidebar.querySelectorAll('[data-view][aria-current]')) element.removeAttribute('aria-current');
  for (const element of sidebar.querySelectorAll(`[data-view="${CSS.escape(name)}"]`)) {
    element.classList.add('active');
    element.setAttribute('aria-current', 'page');
    const folder = element.closest('.nav-folder');
    // A collapsed sidebar shows folders as flyouts, opened only on request.
    if (folder) setFolderOpen(folder, !sidebarCollapsed(), true);
  }
}

export function sidebarCollapsed() {
  return Boolean(dom('paneDashboard')?.classList.contains('collapsed'));
}

export function setFolderOpen(folder, open, active = false) {
  folder.classList.toggle('open', open);
  const toggle = folder.querySelector('.nav-folder-toggle');
  if (!toggle) return;
  toggle.setAttribute('aria-expanded', String(open));
  if (active) toggle.classList.add('active');
}

function focusHeading(section) {
  const heading = section.querySelector('h1');
  if (!heading) return;
  if (!heading.hasAttribute('tabindex')) heading.setAttribute('tabindex', '-1');
  heading.focus({ preventScroll: true });
}

// Moves focus to the heading of the view that shows (made focusable for
// that), so a screen reader starts reading there rather than at the page. A
// view still loading gets it once its parts are in, if it still shows.
export function focusActiveView() {
  const section = mainArea()?.querySelector('section.view.active');
  if (!section) return;
  if (section.dataset.parts !== 'pending') return focusHeading(section);
  loadViewParts(section.dataset.view, section).then(() => {
    if (section.classList.contains('active')) focusHeading(section);
  }, logFailure(`${section.dataset.view} view`));
}

// Shows the view; names without a section are ignored (returns false).
export function navigate(name) {
  const section = viewSection(name);
  if (!section) return false;
  for (const open of mainArea().querySelectorAll('section.view.active')) open.classList.remove('active');
  section.classList.add('active');
  markSidebar(name);
  mainArea().scrollTo(0, 0);
  const runLoader = shouldRunLoader(name, shell.loadedViews);
  if (runLoader) shell.loadedViews.add(name);
  loadViewParts(name, section)
    .then(() => {
      const loader = runLoader ? loaders.get(name) : null;
      if (loader) return loader(section);
    })
    .catch(logFailure(`${name} view`));
  shell.backend?.call('SetLastTab', name).catch(logFailure('SetLastTab'));
  return true;
}
