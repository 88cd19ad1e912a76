// The page's appearance while it runs: the current and last saved
// appearance, the live preview, the desktop's preferences, applying all of
// it to the document root, and the queue that runs saves one after another.
import { appearanceFromSettings, defaultAppearance } from './appearance-model.js';
import { documentStyle } from './appearance-style.js';

const DARK_QUERY = '(prefers-color-scheme: dark)';
const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

export const state = {
  current: defaultAppearance(),
  saved: defaultAppearance(),
  preview: null,
  refreshEditor: null,
  queue: Promise.resolve(),
  started: false,
};

function mediaMatches(query) {
  return typeof window.matchMedia === 'function' && window.matchMedia(query).matches;
}

export function desktopPreferences() {
  return { prefersDark: mediaMatches(DARK_QUERY), prefersReducedMotion: mediaMatches(REDUCED_MOTION_QUERY) };
}

export function applyAppearance() {
  const root = document.documentElement;
  const { attributes, classes, variables } = documentStyle(state.current, desktopPreferences(), state.preview);
  for (const [name, value] of Object.entries(attributes)) root.setAttribute(name, value);
  for (const [name, on] of Object.entries(classes)) root.classList.toggle(name, Boolean(on));
  for (const [name, value] of Object.entries(variables)) root.style.setProperty(name, value);
}

export function refreshEditor() {
  state.refreshEditor?.();
}

export function setPreview(profile) {
  state.preview = profile;
  applyAppearance();
}

function followDesktop() {
  if (typeof window.matchMedia !== 'function') return;
  window.matchMedia(DARK_QUERY).addEventListener('change', () => {
    state.preview = null;
    applyAppearance();
    refreshEditor();
  });
  window.matchMedia(REDUCED_MOTION_QUERY).addEventListener('change', applyAppearance);
}

// Once per page: the stored appearance (or the older flat settings) applied,
// and the desktop's preferences followed. Returns false on later calls.
export function startAppearanceState(settings) {
  if (state.started) return false;
  state.started = true;
  state.current = appearanceFromSettings(settings);
  state.saved = state.current;
  applyAppearance();
  followDesktop();
  return true;
}

// Runs `task` after every save queued before it; a failure never blocks
// the saves behind it.
export function enqueue(task) {
  const run = state.queue.then(task, task);
  state.queue = run.catch(() => {});
  return run;
}

// Makes `next` the current appearance at once and stores it in the queue's
// turn with `store(next)` (resolving true when stored). When it is stored and
// still current: `onSaved`. When storing fails and it is still current, the
// page returns to the last stored appearance and `onFailed` runs. Either
// way the answer is true when it was stored.
export function saveAppearance(next, store, { onSaved, onFailed } = {}) {
  state.current = next;
  state.preview = null;
  applyAppearance();
  refreshEditor();
  return enqueue(async () => {
    let stored = false;
    try {
      stored = (await store(next)) === true;
    } catch (error) {
      console.warn('appearance save failed:', error?.message ?? error);
    }
    if (stored) state.saved = next;
    if (state.current !== next) return stored;
    if (stored) {
      onSaved?.();
    } else {
      state.current = state.saved;
      applyAppearance();
      refreshEditor();
      onFailed?.();
    }
    return stored;
  });
}
