// The appearance as data: presets, allowed values, defaults, normalisation
// of colours, profiles and whole appearances, the older flat settings, and
// the theme file. No DOM, so a table of cases can test it.

// Palettes in the order background, foreground, accent, secondary.
export const PRESETS = Object.freeze({
  talvo: { dark: ['#0D0A14', '#E8E6F2', '#9B5CF6', '#D4A34A'], light: ['#F5F1FD', '#211433', '#673ABB', '#79571A'] },
  obsidian: { dark: ['#14161A', '#EFF0F3', '#A3B2CB', '#E1B970'], light: ['#F3F4F7', '#1B2130', '#475F87', '#79581C'] },
  ember: { dark: ['#1E1211', '#FAECE2', '#F09A69', '#E4B65B'], light: ['#FFF4E7', '#3A211A', '#A04120', '#775518'] },
  tide: { dark: ['#0A1A22', '#E2F2F7', '#59C7C4', '#ACB9FF'], light: ['#EAF8F7', '#112B35', '#147577', '#5048AC'] },
});

export const COLOR_KEYS = Object.freeze(['background', 'foreground', 'accent', 'secondary']);

export const UI_FONTS = Object.freeze(['system-ui', 'Inter', 'Segoe UI', 'Cinzel', 'Instrument Serif', 'JetBrains Mono']);
export const CODE_FONTS = Object.freeze(['monospace', 'Consolas', 'JetBrains Mono']);
export const STYLES = Object.freeze(['regular', 'medium', 'bold', 'italic']);

export const FONT_STACKS = Object.freeze({
  'system-ui': 'system-ui, sans-serif',
  Inter: 'Inter, system-ui, sans-serif',
  'Segoe UI': '"Segoe UI", system-ui, sans-serif',
  Cinzel: 'Cinzel, Georgia, serif',
  'Instrument Serif': '"Instrument Serif", Georgia, serif',
  'JetBrains Mono': '"JetBrains Mono", Consolas, monospace',
  monospace: 'ui-monospace, "Cascadia Code", Consolas, monospace',
  Consolas: 'Consolas, ui-monospace, monospace',
});

// Named values of a profile and what each may be.
export const PROFILE_CHOICES = Object.freeze({
  preset: Object.keys(PRESETS),
  ui_font: UI_FONTS,
  ui_style: STYLES,
  content_font: ['inherit', ...UI_FONTS],
  content_style: STYLES,
  code_font: CODE_FONTS,
  code_style: STYLES,
});

// Numbers of a profile: [minimum, maximum], both included.
export const PROFILE_RANGES = Object.freeze({
  ui_size: [10, 20],
  content_size: [10, 24],
  code_size: [9, 22],
  contrast: [0, 100],
  shadow: [0, 100],
});

export const GLOBAL_CHOICES = Object.freeze({
  mode: ['system', 'light', 'dark'],
  motion: ['system', 'on', 'off'],
  diff_markers: ['color', 'symbols'],
});

export const GLOBAL_FLAGS = Object.freeze(['separate', 'translucent_sidebar', 'full_width', 'smart_punctuation', 'pointer_cursors']);

export const PROFILE_NAMES = Object.freeze(['profile', 'light', 'dark']);

export const DEFAULT_PROFILE = Object.freeze({
  preset: 'talvo',
  accent: '',
  secondary: '',
  background: '',
  foreground: '',
  ui_font: 'Inter',
  ui_size: 13,
  ui_style: 'regular',
  content_font: 'inherit',
  content_size: 13,
  content_style: 'regular',
  code_font: 'monospace',
  code_size: 12,
  code_style: 'regular',
  contrast: 60,
  shadow: 0,
  dynamic_accent: false,
});

export function defaultAppearance() {
  return {
    mode: 'system',
    separate: false,
    profile: { ...DEFAULT_PROFILE },
    light: { ...DEFAULT_PROFILE },
    dark: { ...DEFAULT_PROFILE },
    motion: 'system',
    translucent_sidebar: false,
    full_width: false,
    smart_punctuation: false,
    diff_markers: 'color',
    pointer_cursors: true,
  };
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// "#" and six upper-case hex digits, or null when the text is no colour.
// Three digits are doubled; one leading "#" is optional.
export function normalizeColor(text) {
  if (typeof text !== 'string') return null;
  let digits = text.trim();
  if (digits.startsWith('#')) digits = digits.slice(1);
  if (/^[0-9a-f]{3}$/i.test(digits)) digits = [...digits].map((digit) => digit + digit).join('');
  if (!/^[0-9a-f]{6}$/i.test(digits)) return null;
  return `#${digits.toUpperCase()}`;
}

// A whole number within [minimum, maximum], or null.
export function wholeInRange(value, [minimum, maximum]) {
  return Number.isInteger(value) && value >= minimum && value <= maximum ? value : null;
}

export function normalizeProfile(source) {
  const input = isObject(source) ? source : {};
  const profile = { ...DEFAULT_PROFILE };
  for (const [key, allowed] of Object.entries(PROFILE_CHOICES)) {
    if (allowed.includes(input[key])) profile[key] = input[key];
  }
  for (const key of COLOR_KEYS) profile[key] = normalizeColor(input[key]) ?? '';
  for (const [key, range] of Object.entries(PROFILE_RANGES)) {
    const value = wholeInRange(input[key], range);
    if (value !== null) profile[key] = value;
  }
  profile.dynamic_accent = input.dynamic_accent === true;
  return profile;
}

export function normalizeAppearance(source) {
  const input = isObject(source) ? source : {};
  const appearance = defaultAppearance();
  for (const [key, allowed] of Object.entries(GLOBAL_CHOICES)) {
    if (allowed.includes(input[key])) appearance[key] = input[key];
  }
  for (const key of GLOBAL_FLAGS) {
    if (typeof input[key] === 'boolean') appearance[key] = input[key];
  }
  for (const name of PROFILE_NAMES) appearance[name] = normalizeProfile(input[name]);
  return appearance;
}

// The older flat settings (no "appearance" key) as one dark profile; the
// default palette colours they stored mean "the preset's own".
function legacyAppearance(settings) {
  const profile = normalizeProfile({
    accent: settings.theme_color,
    secondary: settings.theme_accent_color,
    ui_font: settings.font,
    ui_size: settings.font_size,
    shadow: settings.font_shadow,
    dynamic_accent: settings.dynamic_accent,
  });
  if (profile.accent === PRESETS.talvo.dark[2]) profile.accent = '';
  if (profile.secondary === PRESETS.talvo.dark[3]) profile.secondary = '';
  return {
    ...defaultAppearance(),
    mode: 'dark',
    profile,
    light: { ...profile },
    dark: { ...profile },
    motion: settings.animations === false ? 'on' : 'system',
  };
}

// The appearance the page uses for the settings of LoadConfig (which may be
// empty or missing).
export function appearanceFromSettings(settings) {
  const input = isObject(settings) ? settings : {};
  if (!('appearance' in input) || !isObject(input.appearance)) return legacyAppearance(input);
  return normalizeAppearance(input.appearance);
}

export const THEME_VERSION = 1;
export const MAX_THEME_BYTES = 16384;

export function themeText(appearance) {
  return JSON.stringify({ version: THEME_VERSION, appearance }, null, 2);
}

// Whether a value of a theme file survives normalisation unchanged. Colours
// are compared without regard to case: normalisation writes them in upper
// case and a file may carry either.
function survives(original, normalized, key) {
  if (COLOR_KEYS.includes(key) && typeof original === 'string' && typeof normalized === 'string') {
    return original.toUpperCase() === normalized.toUpperCase();
  }
  if (isObject(normalized)) {
    if (!isObject(original)) return false;
    const keys = new Set([...Object.keys(original), ...Object.keys(normalized)]);
    return [...keys].every((inner) => survives(original[inner], normalized[inner], inner));
  }
  return original === normalized;
}

// Reads a theme file's text: {appearance} when it may be imported, else
// {error} with the message for the editor.
export function parseTheme(text) {
  let theme;
  try {
    theme = JSON.parse(text);
  } catch {
    return { error: 'Choose a valid Talvo theme JSON file.' };
  }
  if (!isObject(theme) || theme.version !== THEME_VERSION || !isObject(theme.appearance)) {
    return { error: 'Choose a Talvo theme file.' };
  }
  const appearance = normalizeAppearance(theme.appearance);
  if (!survives(theme.appearance, appearance, 'appearance')) {
    return { error: 'This theme contains unsupported or missing settings.' };
  }
  return { appearance };
}
