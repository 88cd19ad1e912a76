import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { DEFAULT_PROFILE, defaultAppearance } from '../../../frontend/js/appearance/appearance-model.js';
import {
  activeProfile, documentStyle, effectiveColors, effectiveScheme, onAccentColor, relativeLuminance,
} from '../../../frontend/js/appearance/appearance-style.js';

const LIGHT_DESKTOP = { prefersDark: false, prefersReducedMotion: false };
const DARK_DESKTOP = { prefersDark: true, prefersReducedMotion: false };

describe('the colour on the accent', () => {
  it('measures luminance by the sRGB formula', () => {
    assert.equal(relativeLuminance('#FFFFFF'), 1);
    assert.equal(relativeLuminance('#000000'), 0);
    assert.ok(Math.abs(relativeLuminance('#767676') - 0.1812) < 0.0005);
  });
  // #757575 has a luminance of 0.1779, #767676 0.1812: either side of 0.179.
  // The default dark accent #9B5CF6 (0.2128) carries black, its light
  // counterpart #673ABB (0.0950) white.
  const cases = [
    ['#FFFF00', '#000000'], ['#9B5CF6', '#000000'], ['#673ABB', '#FFFFFF'], ['#FFFFFF', '#000000'], ['#000000', '#FFFFFF'],
    ['#757575', '#FFFFFF'], ['#767676', '#000000'],
  ];
  for (const [accent, expected] of cases) it(`is ${expected} on ${accent}`, () => assert.equal(onAccentColor(accent), expected));
});

describe('scheme and profile', () => {
  const separate = { ...defaultAppearance(), separate: true, light: { ...DEFAULT_PROFILE, preset: 'tide' }, dark: { ...DEFAULT_PROFILE, preset: 'ember' } };
  const cases = [
    ['system on a light desktop', { ...defaultAppearance() }, LIGHT_DESKTOP, 'light'],
    ['system on a dark desktop', { ...defaultAppearance() }, DARK_DESKTOP, 'dark'],
    ['light on a dark desktop', { ...defaultAppearance(), mode: 'light' }, DARK_DESKTOP, 'light'],
    ['dark on a light desktop', { ...defaultAppearance(), mode: 'dark' }, LIGHT_DESKTOP, 'dark'],
  ];
  for (const [what, appearance, desktop, scheme] of cases) it(what, () => assert.equal(effectiveScheme(appearance, desktop), scheme));

  it('uses the scheme\'s own profile with separate profiles, the shared one otherwise, a preview before both', () => {
    assert.equal(activeProfile(separate, LIGHT_DESKTOP).preset, 'tide');
    assert.equal(activeProfile(separate, DARK_DESKTOP).preset, 'ember');
    assert.equal(activeProfile({ ...separate, separate: false }, DARK_DESKTOP).preset, 'talvo');
    assert.equal(activeProfile(separate, DARK_DESKTOP, { ...DEFAULT_PROFILE, preset: 'obsidian' }).preset, 'obsidian');
  });

  it('fills empty colours from the preset\'s palette of the scheme', () => {
    assert.deepEqual(effectiveColors({ ...DEFAULT_PROFILE, preset: 'tide', accent: '#123456' }, 'light'),
      { background: '#EAF8F7', foreground: '#112B35', accent: '#123456', secondary: '#5048AC' });
  });
});

describe('documentStyle', () => {
  it('styles the default look on a light desktop with the light palette', () => {
    const { attributes, classes, variables } = documentStyle(defaultAppearance(), LIGHT_DESKTOP);
    assert.deepEqual(attributes, { 'data-color-mode': 'light', 'data-diff-markers': 'color' });
    assert.deepEqual(classes, {
      'appearance-translucent': false, 'appearance-full-width': false, 'appearance-default-cursor': false,
      'appearance-reduced-motion': false, 'appearance-dynamic-accent': false,
    });
    assert.deepEqual(variables, {
      '--bg': '#F5F1FD', '--text': '#211433', '--palette-accent': '#673ABB', '--gold': '#79571A',
      '--appearance-contrast': '60', '--ui-text-shadow': 'none', '--palette-on-accent': '#FFFFFF',
      '--ui-font': 'Inter, system-ui, sans-serif', '--ui-font-size': '13px', '--ui-font-weight': '400', '--ui-font-style': 'normal',
      '--content-font': 'var(--ui-font)', '--content-font-size': '13px', '--content-font-weight': '400', '--content-font-style': 'normal',
      '--code-font': 'ui-monospace, "Cascadia Code", Consolas, monospace', '--code-font-size': '12px', '--code-font-weight': '400',
      '--code-font-style': 'normal',
    });
  });

  it('carries fonts, styles, shadow and the global flags', () => {
    const profile = {
      ...DEFAULT_PROFILE, ui_font: 'Segoe UI', ui_style: 'bold', content_font: 'Instrument Serif', content_style: 'italic',
      code_font: 'Consolas', code_style: 'medium', shadow: 35, dynamic_accent: true, accent: '#FFFF00',
    };
    const appearance = {
      ...defaultAppearance(), mode: 'dark', profile, translucent_sidebar: true, full_width: true, pointer_cursors: false, diff_markers: 'symbols',
    };
    const { attributes, classes, variables } = documentStyle(appearance, LIGHT_DESKTOP);
    assert.equal(attributes['data-diff-markers'], 'symbols');
    assert.equal(variables['--ui-font'], '"Segoe UI", system-ui, sans-serif');
    assert.equal(variables['--ui-font-weight'], '700');
    assert.equal(variables['--content-font'], '"Instrument Serif", Georgia, serif');
    assert.equal(variables['--content-font-style'], 'italic');
    assert.equal(variables['--content-font-weight'], '400');
    assert.equal(variables['--code-font'], 'Consolas, ui-monospace, monospace');
    assert.equal(variables['--code-font-weight'], '500');
    assert.equal(variables['--ui-text-shadow'], '0 1px 2px rgb(0 0 0 / 35%)');
    assert.equal(variables['--palette-on-accent'], '#000000');
    assert.deepEqual(classes, {
      'appearance-translucent': true, 'appearance-full-width': true, 'appearance-default-cursor': true,
      'appearance-reduced-motion': false, 'appearance-dynamic-accent': true,
    });
  });

  const motion = [
    ['"on" reduces motion', 'on', LIGHT_DESKTOP, null, true, false],
    ['"off" keeps motion on a desktop that reduces it', 'off', { ...LIGHT_DESKTOP, prefersReducedMotion: true }, null, false, true],
    ['"system" follows the desktop', 'system', { ...LIGHT_DESKTOP, prefersReducedMotion: true }, null, true, false],
    ['a live preview stops the dynamic accent', 'off', LIGHT_DESKTOP, { ...DEFAULT_PROFILE, dynamic_accent: true }, false, false],
  ];
  for (const [what, mode, desktop, preview, reduced, dynamic] of motion) {
    it(what, () => {
      const appearance = { ...defaultAppearance(), motion: mode, profile: { ...DEFAULT_PROFILE, dynamic_accent: true } };
      const { classes } = documentStyle(appearance, desktop, preview);
      assert.equal(classes['appearance-reduced-motion'], reduced);
      assert.equal(classes['appearance-dynamic-accent'], dynamic);
    });
  }
});
