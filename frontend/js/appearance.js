// The page's appearance: the stored look applied to the document, the
// desktop's colour-scheme and motion preferences followed, the settings
// view's appearance editor, and the reset of the settings view.
import { defaultAppearance } from './appearance/appearance-model.js';
import { createEditor } from './appearance/appearance-editor.js';
import {
  applyAppearance, enqueue, refreshEditor, startAppearanceState, state,
} from './appearance/appearance-state.js';
import { installSmartPunctuation } from './appearance/smart-punctuation.js';

// Given the settings of LoadConfig (may be empty); runs once per page.
export function initializeAppearance(settings) {
  if (!startAppearanceState(settings)) return;
  installSmartPunctuation(() => state.current.smart_punctuation);
}

// Wires the editor in the settings view's appearance section; runs once.
export function mountAppearance(section, backend) {
  if (!section || state.refreshEditor) return;
  state.refreshEditor = createEditor(section, backend);
  state.refreshEditor();
}

// Queues a reset to the default appearance. `save` receives the whole
// default appearance and resolves true once it is stored with the other
// defaults; then the default is the stored one and, unless the appearance
// changed meanwhile, the current one. Resolves whether it was stored.
export function resetAppearance(save) {
  const queuedOver = state.current;
  const next = defaultAppearance();
  return enqueue(async () => {
    let stored = false;
    try {
      stored = (await save(next)) === true;
    } catch (error) {
      console.warn('appearance reset failed:', error?.message ?? error);
    }
    if (!stored) return false;
    state.saved = next;
    if (state.current === queuedOver) {
      state.current = next;
      state.preview = null;
      applyAppearance();
      refreshEditor();
    }
    return true;
  });
}
