// The appearance editor of the settings view: controls bound by data
// attributes, live preview while sliders and colour pickers move, queued
// saves, and theme import, copy and export.
import {
  COLOR_KEYS, MAX_THEME_BYTES, PROFILE_RANGES, defaultAppearance, normalizeColor, parseTheme, themeText, wholeInRange,
} from './appearance-model.js';
import { activeProfile, editedProfileName, effectiveColors, effectiveScheme } from './appearance-style.js';
import { desktopPreferences, saveAppearance, setPreview, state } from './appearance-state.js';

const HEX_HINT = 'Enter a three- or six-digit hex color, such as #9B5CF6.';
const SAVED = 'Appearance saved.';

function controlValue(control) {
  return control.type === 'checkbox' ? control.checked : control.value;
}

function showControlValue(control, value) {
  if (control.type === 'checkbox') control.checked = value === true;
  else control.value = String(value);
}

export function createEditor(root, backend) {
  const all = (selector) => [...root.querySelectorAll(selector)];
  const status = root.querySelector('[data-appearance-status]');
  const editing = root.querySelector('[data-appearance-editing]');
  const fileInput = root.querySelector('[data-appearance-file]');

  function say(text, tone = '') {
    if (!status) return;
    status.textContent = text;
    status.classList.toggle('hide', text === '');
    if (tone) status.dataset.tone = tone;
    else delete status.dataset.tone;
  }

  const desktop = () => desktopPreferences();
  const editedName = () => editedProfileName(state.current, desktop());
  const shownProfile = () => activeProfile(state.current, desktop(), state.preview);
  const shownColors = () => effectiveColors(shownProfile(), effectiveScheme(state.current, desktop()));

  function refresh() {
    const profile = shownProfile();
    const colors = shownColors();
    for (const control of all('[data-appearance-global]')) showControlValue(control, state.current[control.dataset.appearanceGlobal]);
    for (const control of all('[data-appearance-profile]')) showControlValue(control, profile[control.dataset.appearanceProfile]);
    for (const picker of all('[data-appearance-color]')) picker.value = colors[picker.dataset.appearanceColor].toLowerCase();
    for (const field of all('[data-appearance-hex]')) {
      field.value = colors[field.dataset.appearanceHex];
      field.removeAttribute('aria-invalid');
    }
    for (const button of all('[data-appearance-clear]')) button.disabled = profile[button.dataset.appearanceClear] === '';
    for (const label of all('[data-appearance-value]')) label.textContent = String(profile[label.dataset.appearanceValue]);
    if (editing) {
      editing.textContent = state.current.separate ? `Editing ${effectiveScheme(state.current, desktop())} mode` : '';
      editing.classList.toggle('hide', !state.current.separate);
    }
  }

  const store = (appearance) => backend.call('SaveSettings', { appearance }).then(() => true);

  function save(next, message = SAVED) {
    say('Saving appearance…');
    return saveAppearance(next, store, {
      onSaved: () => say(message),
      onFailed: () => say('Could not save appearance. Try again.', 'error'),
    });
  }

  function withProfile(patch) {
    const name = editedName();
    return { ...state.current, [name]: { ...state.current[name], ...patch } };
  }

  // A number control's value, or null after telling the user why not.
  function wholeNumber(control) {
    const key = control.dataset.appearanceProfile;
    const range = PROFILE_RANGES[key];
    const value = control.value.trim() === '' ? Number.NaN : Number(control.value);
    const whole = wholeInRange(value, range);
    if (whole === null) {
      say(`Enter a whole number from ${range[0]} to ${range[1]}.`, 'error');
      refresh();
    }
    return whole;
  }

  function profileValue(control) {
    const key = control.dataset.appearanceProfile;
    if (key in PROFILE_RANGES) return wholeNumber(control);
    return controlValue(control);
  }

  for (const control of all('[data-appearance-global]')) {
    control.addEventListener('change', () => save({ ...state.current, [control.dataset.appearanceGlobal]: controlValue(control) }));
  }

  for (const control of all('[data-appearance-profile]')) {
    const key = control.dataset.appearanceProfile;
    if (control.type === 'range') {
      control.addEventListener('input', () => {
        const value = wholeInRange(Number(control.value), PROFILE_RANGES[key]);
        if (value === null) return;
        setPreview({ ...state.current[editedName()], [key]: value });
        for (const label of all(`[data-appearance-value="${key}"]`)) label.textContent = String(value);
      });
    }
    control.addEventListener('change', () => {
      const value = profileValue(control);
      if (value === null) return;
      const patch = { [key]: value };
      if (key === 'preset') for (const color of COLOR_KEYS) patch[color] = '';
      save(withProfile(patch));
    });
  }

  for (const picker of all('[data-appearance-color]')) {
    const key = picker.dataset.appearanceColor;
    picker.addEventListener('input', () => {
      const color = normalizeColor(picker.value);
      if (!color) return;
      setPreview({ ...state.current[editedName()], [key]: color });
      for (const field of all(`[data-appearance-hex="${key}"]`)) field.value = color;
    });
    picker.addEventListener('change', () => {
      const color = normalizeColor(picker.value);
      if (color) save(withProfile({ [key]: color }));
    });
    picker.addEventListener('blur', () => {
      if (!state.preview) return;
      setPreview(null);
      refresh();
    });
  }

  for (const field of all('[data-appearance-hex]')) {
    const key = field.dataset.appearanceHex;
    const commit = () => {
      const color = normalizeColor(field.value);
      if (!color) {
        field.setAttribute('aria-invalid', 'true');
        say(HEX_HINT, 'error');
        return;
      }
      field.removeAttribute('aria-invalid');
      if (color !== state.current[editedName()][key]) save(withProfile({ [key]: color }));
      else refresh();
    };
    field.addEventListener('change', commit);
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      commit();
    });
  }

  for (const button of all('[data-appearance-clear]')) {
    button.addEventListener('click', () => save(withProfile({ [button.dataset.appearanceClear]: '' })));
  }

  async function importFile(file) {
    if (file.size > MAX_THEME_BYTES) {
      say('Choose a Talvo theme file under 16 KB.', 'error');
      return;
    }
    const parsed = parseTheme(await file.text());
    if (parsed.error) {
      say(parsed.error, 'error');
      return;
    }
    await save(parsed.appearance, 'Theme imported.');
  }

  // Copy and export share their failure message; the button waits for them.
  async function shareTheme(button, action) {
    button.disabled = true;
    try {
      const text = themeText(state.current);
      if (action === 'copy') {
        await navigator.clipboard.writeText(text);
        say('Theme copied.');
      } else {
        const path = await backend.call('SaveAppearanceTheme', text);
        if (path) say('Theme exported.');
      }
    } catch (error) {
      console.warn(`theme ${action} failed:`, error?.message ?? error);
      say(`Could not ${action} the theme. Try again.`, 'error');
    } finally {
      button.disabled = false;
    }
  }

  const actions = {
    import: () => fileInput?.click(),
    copy: (button) => shareTheme(button, 'copy'),
    export: (button) => shareTheme(button, 'export'),
    reset: () => save(defaultAppearance(), 'Appearance reset.'),
  };
  for (const button of all('[data-appearance-action]')) {
    button.addEventListener('click', () => actions[button.dataset.appearanceAction]?.(button));
  }
  fileInput?.addEventListener('change', () => {
    const [file] = fileInput.files;
    fileInput.value = '';
    if (!file) return;
    importFile(file).catch((error) => {
      console.warn('theme import failed:', error?.message ?? error);
      say('Choose a valid Talvo theme JSON file.', 'error');
    });
  });

  return refresh;
}
