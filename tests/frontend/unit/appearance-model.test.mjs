import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  DEFAULT_PROFILE, appearanceFromSettings, defaultAppearance, normalizeAppearance, normalizeColor, normalizeProfile,
  parseTheme, themeText,
} from '../../../frontend/js/appearance/appearance-model.js';

describe('normalizeColor', () => {
  const cases = [
    ['#9b5cf6', '#9B5CF6'], ['#9B5CF6', '#9B5CF6'], ['9b5cf6', '#9B5CF6'], ['  #abc ', '#AABBCC'], ['fa0', '#FFAA00'],
    ['#F0f', '#FF00FF'], ['##9B5CF6', null], ['#9B5CF', null], ['#9B5CF6A', null], ['#ggg', null], ['', null],
    ['#abcd', null], [null, null], [0x9b5cf6, null], ['rgb(1,2,3)', null],
  ];
  for (const [input, expected] of cases) {
    it(`${JSON.stringify(input)} gives ${JSON.stringify(expected)}`, () => assert.equal(normalizeColor(input), expected));
  }
});

describe('normalizeProfile', () => {
  it('keeps every allowed value', () => {
    const profile = {
      preset: 'tide', accent: '#112233', secondary: '', background: '#abc', foreground: '#FFFFFF', ui_font: 'Cinzel', ui_size: 20,
      ui_style: 'italic', content_font: 'JetBrains Mono', content_size: 24, content_style: 'bold', code_font: 'Consolas',
      code_size: 9, code_style: 'medium', contrast: 0, shadow: 100, dynamic_accent: true,
    };
    assert.deepEqual(normalizeProfile(profile), { ...profile, background: '#AABBCC' });
  });

  const refused = [
    ['an unknown preset', { preset: 'Talvo' }, 'preset'],
    ['a font in the wrong case', { ui_font: 'inter' }, 'ui_font'],
    ['a code font as UI font', { ui_font: 'Consolas' }, 'ui_font'],
    ['"inherit" as UI font', { ui_font: 'inherit' }, 'ui_font'],
    ['a UI size over the range', { ui_size: 21 }, 'ui_size'],
    ['a UI size under the range', { ui_size: 9 }, 'ui_size'],
    ['a fractional size', { content_size: 13.5 }, 'content_size'],
    ['a size as text', { code_size: '12' }, 'code_size'],
    ['a contrast of 101', { contrast: 101 }, 'contrast'],
    ['a negative shadow', { shadow: -1 }, 'shadow'],
    ['dynamic_accent as "true"', { dynamic_accent: 'true' }, 'dynamic_accent'],
    ['an unknown style', { ui_style: 'light' }, 'ui_style'],
  ];
  for (const [what, input, key] of refused) {
    it(`takes the default for ${what}`, () => assert.equal(normalizeProfile(input)[key], DEFAULT_PROFILE[key]));
  }

  it('empties an invalid colour and starts from the defaults for anything else', () => {
    assert.equal(normalizeProfile({ accent: '#12345' }).accent, '');
    assert.deepEqual(normalizeProfile(null), { ...DEFAULT_PROFILE });
    assert.deepEqual(normalizeProfile([1, 2]), { ...DEFAULT_PROFILE });
  });
});

describe('appearanceFromSettings', () => {
  it('turns the older flat settings into one dark profile, with the default palette colours as the preset\'s', () => {
    const appearance = appearanceFromSettings({
      theme_color: '#9b5cf6', theme_accent_color: '#D4A34A', font: 'Cinzel', font_size: 15, font_shadow: 40,
      dynamic_accent: true, animations: false,
    });
    const profile = { ...DEFAULT_PROFILE, ui_font: 'Cinzel', ui_size: 15, shadow: 40, dynamic_accent: true };
    assert.deepEqual(appearance, { ...defaultAppearance(), mode: 'dark', motion: 'on', profile, light: profile, dark: profile });
  });

  const legacy = [
    ['keeps another accent', { theme_color: '#ff0000' }, (a) => a.profile.accent, '#FF0000'],
    ['follows the desktop\'s motion while animations are on', { animations: true }, (a) => a.motion, 'system'],
    ['follows the desktop\'s motion when animations are unset', {}, (a) => a.motion, 'system'],
    ['drops an out-of-range font size', { font_size: 30 }, (a) => a.profile.ui_size, 13],
    ['is dark for empty settings', undefined, (a) => a.mode, 'dark'],
    ['is dark for a null appearance', { appearance: null }, (a) => a.mode, 'dark'],
  ];
  for (const [what, settings, pick, expected] of legacy) it(what, () => assert.equal(pick(appearanceFromSettings(settings)), expected));

  it('takes a stored appearance value by value, and the defaults for the rest', () => {
    const appearance = appearanceFromSettings({
      theme_color: '#FF0000',
      appearance: { mode: 'light', motion: 'sometimes', separate: 'yes', full_width: true, diff_markers: 'symbols', dark: { ui_size: 21, preset: 'ember' } },
    });
    assert.equal(appearance.mode, 'light');
    assert.equal(appearance.motion, 'system');
    assert.equal(appearance.separate, false);
    assert.equal(appearance.full_width, true);
    assert.equal(appearance.diff_markers, 'symbols');
    assert.deepEqual(appearance.profile, { ...DEFAULT_PROFILE });
    assert.deepEqual(appearance.dark, { ...DEFAULT_PROFILE, preset: 'ember' });
  });
});

describe('theme files', () => {
  const theme = (appearance) => JSON.stringify({ version: 1, appearance });
  const withoutMotion = () => {
    const appearance = defaultAppearance();
    delete appearance.motion;
    return appearance;
  };

  it('reads back what it writes, with two-space indentation', () => {
    const appearance = { ...defaultAppearance(), mode: 'light', profile: { ...DEFAULT_PROFILE, accent: '#9B5CF6' } };
    const text = themeText(appearance);
    assert.match(text, /^\{\n {2}"version": 1,\n {2}"appearance": \{\n {4}"mode": "light"/);
    assert.deepEqual(parseTheme(text), { appearance });
  });

  it('accepts colours in lower case and stores them in upper case', () => {
    const appearance = defaultAppearance();
    appearance.dark.accent = '#9b5cf6';
    appearance.light.background = '#aBcDeF';
    const parsed = parseTheme(theme(appearance));
    assert.equal(parsed.error, undefined);
    assert.equal(parsed.appearance.dark.accent, '#9B5CF6');
    assert.equal(parsed.appearance.light.background, '#ABCDEF');
  });

  const refused = [
    ['text that is no JSON', '{"version":1,', 'Choose a valid Talvo theme JSON file.'],
    ['version 2', theme(defaultAppearance()).replace('"version":1', '"version":2'), 'Choose a Talvo theme file.'],
    ['a missing appearance', '{"version":1}', 'Choose a Talvo theme file.'],
    ['an array', '[]', 'Choose a Talvo theme file.'],
    ['a ui_size of 30 (not clamped)', theme({ ...defaultAppearance(), profile: { ...DEFAULT_PROFILE, ui_size: 30 } }), 'This theme contains unsupported or missing settings.'],
    ['a missing key', theme(withoutMotion()), 'This theme contains unsupported or missing settings.'],
    ['a three-digit colour', theme({ ...defaultAppearance(), light: { ...DEFAULT_PROFILE, accent: '#abc' } }), 'This theme contains unsupported or missing settings.'],
    ['a colour without "#"', theme({ ...defaultAppearance(), dark: { ...DEFAULT_PROFILE, accent: '9B5CF6' } }), 'This theme contains unsupported or missing settings.'],
    ['an unknown key', theme({ ...defaultAppearance(), sparkle: true }), 'This theme contains unsupported or missing settings.'],
    ['a profile that is no object', theme({ ...defaultAppearance(), dark: 'dark' }), 'This theme contains unsupported or missing settings.'],
  ];
  for (const [what, text, error] of refused) it(`refuses ${what}`, () => assert.deepEqual(parseTheme(text), { error }));
});

describe('normalizeAppearance', () => {
  it('gives the default appearance for anything that is no object', () => {
    for (const input of [undefined, null, 'dark', 3, []]) assert.deepEqual(normalizeAppearance(input), defaultAppearance());
  });
});
