// What an appearance does to the document root, worked out without the DOM:
// the effective colour scheme, the active profile and its colours, and the
// attributes, classes and style variables that carry them.
import { COLOR_KEYS, FONT_STACKS, PRESETS } from './appearance-model.js';

// Above this relative luminance black text reads better on the accent.
const ON_ACCENT_THRESHOLD = 0.179;

export function relativeLuminance(color) {
  const channels = [1, 3, 5].map((start) => Number.parseInt(color.slice(start, start + 2), 16) / 255);
  const [r, g, b] = channels.map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function onAccentColor(accent) {
  return relativeLuminance(accent) > ON_ACCENT_THRESHOLD ? '#000000' : '#FFFFFF';
}

// desktop: {prefersDark, prefersReducedMotion}.
export function effectiveScheme(appearance, desktop) {
  if (appearance.mode === 'light' || appearance.mode === 'dark') return appearance.mode;
  return desktop.prefersDark ? 'dark' : 'light';
}

// The name of the profile that edits change: the scheme's own with
// separate profiles, else the shared one.
export function editedProfileName(appearance, desktop) {
  return appearance.separate ? effectiveScheme(appearance, desktop) : 'profile';
}

export function activeProfile(appearance, desktop, preview = null) {
  return preview ?? appearance[editedProfileName(appearance, desktop)];
}

export function effectiveColors(profile, scheme) {
  const palette = PRESETS[profile.preset][scheme];
  return Object.fromEntries(COLOR_KEYS.map((key, index) => [key, profile[key] || palette[index]]));
}

export function reducedMotion(appearance, desktop) {
  return appearance.motion === 'on' || (appearance.motion === 'system' && desktop.prefersReducedMotion);
}

const WEIGHTS = { medium: '500', bold: '700' };

function fontVariables(role, font, size, style) {
  return {
    [`--${role}-font`]: font,
    [`--${role}-font-size`]: `${size}px`,
    [`--${role}-font-weight`]: WEIGHTS[style] ?? '400',
    [`--${role}-font-style`]: style === 'italic' ? 'italic' : 'normal',
  };
}

// {attributes, classes, variables} for the root element.
export function documentStyle(appearance, desktop, preview = null) {
  const scheme = effectiveScheme(appearance, desktop);
  const profile = activeProfile(appearance, desktop, preview);
  const colors = effectiveColors(profile, scheme);
  const reduced = reducedMotion(appearance, desktop);
  const contentFont = profile.content_font === 'inherit' ? 'var(--ui-font)' : FONT_STACKS[profile.content_font];
  return {
    attributes: { 'data-color-mode': scheme, 'data-diff-markers': appearance.diff_markers },
    classes: {
      'appearance-translucent': appearance.translucent_sidebar,
      'appearance-full-width': appearance.full_width,
      'appearance-default-cursor': !appearance.pointer_cursors,
      'appearance-reduced-motion': reduced,
      'appearance-dynamic-accent': profile.dynamic_accent && !reduced && !preview,
    },
    variables: {
      '--bg': colors.background,
      '--text': colors.foreground,
      '--palette-accent': colors.accent,
      '--gold': colors.secondary,
      '--appearance-contrast': String(profile.contrast),
      '--ui-text-shadow': profile.shadow === 0 ? 'none' : `0 1px 2px rgb(0 0 0 / ${profile.shadow}%)`,
      '--palette-on-accent': onAccentColor(colors.accent),
      ...fontVariables('ui', FONT_STACKS[profile.ui_font], profile.ui_size, profile.ui_style),
      ...fontVariables('content', contentFont, profile.content_size, profile.content_style),
      ...fontVariables('code', FONT_STACKS[profile.code_font], profile.code_size, profile.code_style),
    },
  };
}
