// The settings view's controls as data: the key each saves, how its value is
// read, the value shown when nothing is stored, and the record that "Reset
// defaults" saves. No DOM.

// kind: "range" and "number" save numbers, "check" a bool, "choice" and
// "text" the text. onUnlessFalse: a check that shows ticked unless the
// stored value is false.
export const SETTING_CONTROLS = Object.freeze([
  { key: 'music_volume', kind: 'range', fallback: 35 },
  { key: 'sfx_volume', kind: 'range', fallback: 80 },
  { key: 'close_action', kind: 'choice', fallback: '' },
  { key: 'remember_me', kind: 'check', fallback: true, onUnlessFalse: true },
  { key: 'heap_min_mb', kind: 'number', fallback: 1024 },
  { key: 'heap_max_mb', kind: 'number', fallback: 2048 },
  { key: 'performance_hotkey', kind: 'text', fallback: 'F3' },
  { key: 'dev_overlay_details', kind: 'check', fallback: false },
  { key: 'keyboard_shortcuts', kind: 'check', fallback: true, onUnlessFalse: true },
  { key: 'viewport_fps', kind: 'choice', fallback: 'Fps 30' },
  { key: 'model_tweening', kind: 'check', fallback: false },
]);

const byKey = new Map(SETTING_CONTROLS.map((control) => [control.key, control]));

// What a control shows for the stored settings. A number that is stored
// (0 included: a muted volume) shows as stored; an unset number or an empty
// text shows the default.
export function shownSetting(key, settings) {
  const { kind, fallback, onUnlessFalse } = byKey.get(key);
  const stored = settings?.[key];
  if (kind === 'check') return onUnlessFalse ? stored !== false : stored === true;
  if (kind === 'range' || kind === 'number') return Number.isFinite(stored) ? stored : fallback;
  return typeof stored === 'string' && stored !== '' ? stored : fallback;
}

// The value a control's raw input saves, or undefined when nothing may be
// saved (a number field that holds no finite number).
export function settingValue(key, raw) {
  const { kind } = byKey.get(key);
  if (kind === 'check') return raw === true;
  if (kind === 'range' || kind === 'number') {
    const text = String(raw).trim();
    const value = Number(text);
    return text !== '' && Number.isFinite(value) ? value : undefined;
  }
  return String(raw);
}

export const INSTALL_ID_SHOWN = Object.freeze({ configured: 'Configured (kept private)', missing: '(not yet generated)' });

// Everything "Reset defaults" saves besides the appearance: the controls'
// defaults and the older flat theme settings.
export const RESET_DEFAULTS = Object.freeze({
  ...Object.fromEntries(SETTING_CONTROLS.map(({ key, fallback }) => [key, fallback])),
  theme_color: '#9B5CF6',
  theme_accent_color: '#D4A34A',
  dynamic_accent: false,
  font: 'Inter',
  font_size: 13,
  font_shadow: 0,
  animations: true,
});

export const RESET_QUESTION = 'Reset every setting on this page to its default?';
