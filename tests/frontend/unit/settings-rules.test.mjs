import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { RESET_DEFAULTS, settingValue, shownSetting } from '../../../frontend/js/settings/settings-rules.js';

describe('what a settings control shows', () => {
  const cases = [
    ['music_volume', {}, 35], ['music_volume', { music_volume: 0 }, 0], ['sfx_volume', {}, 80], ['sfx_volume', { sfx_volume: 55 }, 55],
    ['close_action', {}, ''], ['close_action', { close_action: 'tray' }, 'tray'],
    ['remember_me', {}, true], ['remember_me', { remember_me: false }, false], ['remember_me', { remember_me: true }, true],
    ['heap_min_mb', {}, 1024], ['heap_max_mb', { heap_max_mb: 4096 }, 4096], ['heap_max_mb', { heap_max_mb: 'x' }, 2048],
    ['performance_hotkey', { performance_hotkey: '' }, 'F3'], ['performance_hotkey', { performance_hotkey: 'F9' }, 'F9'],
    ['dev_overlay_details', {}, false], ['keyboard_shortcuts', { keyboard_shortcuts: false }, false], ['keyboard_shortcuts', {}, true],
    ['viewport_fps', {}, 'Fps 30'], ['viewport_fps', { viewport_fps: 'Unlimited' }, 'Unlimited'], ['model_tweening', { model_tweening: true }, true],
  ];
  for (const [key, settings, shown] of cases) {
    it(`${key} of ${JSON.stringify(settings)} shows ${JSON.stringify(shown)}`, () => assert.equal(shownSetting(key, settings), shown));
  }
  it('shows the defaults without settings', () => assert.equal(shownSetting('music_volume', null), 35));
});

describe('what a settings control saves', () => {
  const cases = [
    ['heap_min_mb', '512', 512], ['heap_min_mb', '300.9', 300.9], ['heap_min_mb', '', undefined], ['heap_max_mb', 'abc', undefined],
    ['heap_max_mb', 'Infinity', undefined], ['music_volume', '0', 0], ['remember_me', false, false], ['model_tweening', true, true],
    ['close_action', '', ''], ['performance_hotkey', 'F7', 'F7'],
  ];
  for (const [key, raw, saved] of cases) {
    it(`${key} from ${JSON.stringify(raw)} saves ${JSON.stringify(saved)}`, () => assert.equal(settingValue(key, raw), saved));
  }
});

describe('the reset record', () => {
  it('holds every control\'s default and the older theme settings', () => {
    assert.deepEqual(RESET_DEFAULTS, {
      music_volume: 35, sfx_volume: 80, close_action: '', remember_me: true, heap_min_mb: 1024, heap_max_mb: 2048,
      performance_hotkey: 'F3', dev_overlay_details: false, keyboard_shortcuts: true, viewport_fps: 'Fps 30', model_tweening: false,
      theme_color: '#9B5CF6', theme_accent_color: '#D4A34A', dynamic_accent: false, font: 'Inter', font_size: 13, font_shadow: 0,
      animations: true,
    });
  });
});
