// The settings view: every control saves its own key as soon as it
// changes, the appearance editor lives in its own section, and "Reset
// defaults" stores every default at once.
import { registerViewLoader } from '../navigation.js';
import { dom, logFailure, shell } from '../shell-state.js';
import {
  INSTALL_ID_SHOWN, RESET_DEFAULTS, RESET_QUESTION, SETTING_CONTROLS, settingValue, shownSetting,
} from './settings-rules.js';

const SAVED_SHOWN_MS = 1400;

let wired = false;
let savedTimer = 0;
let appearance = null;

function controls(section) {
  return [...section.querySelectorAll('[data-setting]')];
}

function showSetting(section, key, settings) {
  const value = shownSetting(key, settings);
  for (const control of section.querySelectorAll(`[data-setting="${CSS.escape(key)}"]`)) {
    if (control.type === 'checkbox') control.checked = value;
    else control.value = String(value);
  }
  for (const label of section.querySelectorAll(`[data-setting-value="${CSS.escape(key)}"]`)) label.textContent = String(value);
}

function fill(section, settings) {
  for (const { key } of SETTING_CONTROLS) showSetting(section, key, settings);
  const installId = dom('settingsInstallId');
  if (installId) installId.textContent = settings?.install_uuid_configured ? INSTALL_ID_SHOWN.configured : INSTALL_ID_SHOWN.missing;
}

function flashSaved() {
  const saved = dom('settingsSaved');
  if (!saved) return;
  saved.classList.remove('hide');
  clearTimeout(savedTimer);
  savedTimer = setTimeout(() => saved.classList.add('hide'), SAVED_SHOWN_MS);
}

async function saveSetting(section, key, value) {
  try {
    const settings = await shell.backend.call('SaveSettings', { [key]: value });
    // The native side clamps numbers: show what was kept.
    showSetting(section, key, settings);
    flashSaved();
  } catch (error) {
    console.warn(`saving ${key} failed:`, error?.message ?? error);
  }
}

function wireControls(section) {
  for (const control of controls(section)) {
    const key = control.dataset.setting;
    if (control.type === 'range') {
      control.addEventListener('input', () => {
        for (const label of section.querySelectorAll(`[data-setting-value="${CSS.escape(key)}"]`)) label.textContent = control.value;
      });
    }
    control.addEventListener('change', () => {
      const value = settingValue(key, control.type === 'checkbox' ? control.checked : control.value);
      if (value !== undefined) saveSetting(section, key, value);
    });
  }
  const reset = dom('settingsReset');
  reset?.addEventListener('click', () => resetDefaults(section, reset));
}

async function resetDefaults(section, button) {
  if (!window.confirm(RESET_QUESTION)) return;
  button.disabled = true;
  try {
    const save = (defaultLook) => shell.backend.call('SaveSettings', { ...RESET_DEFAULTS, appearance: defaultLook });
    if (appearance) {
      await appearance.resetAppearance((defaultLook) => save(defaultLook).then(() => true));
    } else {
      await save(null);
    }
    await loadSettings(section);
  } catch (error) {
    console.warn('reset failed:', error?.message ?? error);
  } finally {
    button.disabled = false;
  }
}

// The view's loader: the stored settings into the controls; the first time
// also the controls' handlers and the appearance editor.
export async function loadSettings(section) {
  const settings = await shell.backend.call('LoadConfig');
  fill(section, settings);
  if (wired) return;
  wired = true;
  wireControls(section);
  try {
    appearance = await import('../appearance.js');
    appearance.initializeAppearance(settings);
    appearance.mountAppearance(section.querySelector('#settingsAppearance'), shell.backend);
  } catch (error) {
    appearance = null;
    logFailure('appearance editor')(error);
  }
}

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  registerViewLoader('settings', loadSettings);
}
