// The settings view and the appearance editor against the fake backend:
// the stored look applied at start and following the desktop's colour
// scheme, queued saves that never leave an unsaved look behind, the editor's
// checks, theme import and export, smart punctuation, every settings control
// saving its own key, "Reset defaults", and the page-quality bar (axe,
// contrast, three window sizes, screenshots in the artefacts).
// Functions passed to the page run there.
/* global window, document, getComputedStyle */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { seriousFindings } from '../support/axe.mjs';
import {
  PLAYER, openDashboard, openLauncherPage, startBrowser, stopBrowser, waitForReady,
} from '../support/browser.mjs';
import { contrastShortfalls, shortfallsNow } from '../support/contrast.mjs';

before(startBrowser);
after(stopBrowser);

const SIZES = [[1024, 700], [1280, 800], [1920, 1080]];
const DEFAULT_PROFILE = {
  preset: 'talvo', accent: '', secondary: '', background: '', foreground: '', ui_font: 'Inter', ui_size: 13, ui_style: 'regular',
  content_font: 'inherit', content_size: 13, content_style: 'regular', code_font: 'monospace', code_size: 12, code_style: 'regular',
  contrast: 60, shadow: 0, dynamic_accent: false,
};
const DEFAULT_APPEARANCE = {
  mode: 'system', separate: false, profile: DEFAULT_PROFILE, light: DEFAULT_PROFILE, dark: DEFAULT_PROFILE, motion: 'system',
  translucent_sidebar: false, full_width: false, smart_punctuation: false, diff_markers: 'color', pointer_cursors: true,
};

function rootLook(page) {
  return page.evaluate(() => {
    const root = document.documentElement;
    const style = getComputedStyle(root);
    const variable = (name) => style.getPropertyValue(name).trim();
    return {
      mode: root.dataset.colorMode, bg: variable('--bg'), text: variable('--text'), accent: variable('--palette-accent'),
      onAccent: variable('--palette-on-accent'),
    };
  });
}

// Opens the settings view of a signed-in dashboard, with the desktop
// preferring `scheme`.
async function openSettings(t, { setup, arg, scheme = 'dark' } = {}) {
  const opened = await openDashboard(t, PLAYER, {
    setup, arg, beforeLoad: (page) => page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' }),
  });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return dialog.accept();
  });
  await page.click('.sidebar [data-view="settings"]');
  await page.waitForFunction(() => document.getElementById('settingsInstallId')?.textContent === 'Configured (kept private)');
  return opened;
}

const savedAppearances = (page) => page.evaluate(() => window.talvoFake.callsTo('SaveSettings')
  .filter(([changes]) => 'appearance' in changes).map(([changes]) => changes.appearance));

const statusText = (page) => page.locator('#appearanceStatus').textContent();

function waitForStatus(page, text) {
  return page.waitForFunction((expected) => document.getElementById('appearanceStatus')?.textContent === expected, text);
}

describe('the look at start', () => {
  it('applies a stored "system" appearance by the desktop\'s scheme and follows its changes without saving', async (t) => {
    const missing = [];
    const { page, callsTo } = await openLauncherPage(t, {
      setup: (appearance) => window.talvoFake.answer('LoadConfig', { appearance: { ...appearance, mode: 'system' } }),
      arg: { ...DEFAULT_APPEARANCE, profile: { ...DEFAULT_PROFILE, preset: 'tide' } },
      beforeLoad: async (page) => {
        page.on('response', (response) => {
          if (response.status() === 404) missing.push(new URL(response.url()).pathname);
        });
        await page.emulateMedia({ colorScheme: 'light' });
      },
    });
    await waitForReady(page);
    assert.deepEqual(await rootLook(page), { mode: 'light', bg: '#EAF8F7', text: '#112B35', accent: '#147577', onAccent: '#FFFFFF' });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.dataset.colorMode === 'dark');
    assert.deepEqual(await rootLook(page), { mode: 'dark', bg: '#0A1A22', text: '#E2F2F7', accent: '#59C7C4', onAccent: '#000000' });
    assert.deepEqual(await callsTo('SaveSettings'), []);
    assert.deepEqual(missing, [], 'the page asked for files that are not there');
  });

  it('reads the older flat settings as a dark look with reduced motion', async (t) => {
    const { page } = await openLauncherPage(t, {
      setup: () => window.talvoFake.answer('LoadConfig', { theme_color: '#FFFF00', theme_accent_color: '#D4A34A', animations: false }),
      beforeLoad: (page) => page.emulateMedia({ colorScheme: 'light' }),
    });
    await waitForReady(page);
    assert.deepEqual(await rootLook(page), { mode: 'dark', bg: '#0D0A14', text: '#E8E6F2', accent: '#FFFF00', onAccent: '#000000' });
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('appearance-reduced-motion')), true);
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--gold').trim()), '#D4A34A');
  });
});

describe('saving the appearance', () => {
  it('keeps the second edit\'s look when the first save fails after it', async (t) => {
    const { page } = await openSettings(t, {
      setup: () => {
        let calls = 0;
        window.talvoFake.answer('SaveSettings', (changes) => {
          calls += 1;
          if (calls > 1) return changes;
          return new Promise((resolve, reject) => {
            window.failFirstSave = () => reject(new Error('disk full'));
          });
        });
      },
    });
    await page.selectOption('#appearancePreset', 'ember');
    await page.waitForFunction(() => typeof window.failFirstSave === 'function');
    assert.equal(await statusText(page), 'Saving appearance…');
    await page.selectOption('#appearancePreset', 'tide');
    assert.equal((await rootLook(page)).bg, '#0A1A22', 'the second edit shows at once');
    assert.equal((await savedAppearances(page)).length, 1, 'the second save waits for the first');
    await page.evaluate(() => window.failFirstSave());
    await waitForStatus(page, 'Appearance saved.');
    assert.deepEqual((await savedAppearances(page)).map((appearance) => appearance.profile.preset), ['ember', 'tide']);
    assert.deepEqual(await rootLook(page), { mode: 'dark', bg: '#0A1A22', text: '#E2F2F7', accent: '#59C7C4', onAccent: '#000000' });
    assert.equal(await page.inputValue('#appearancePreset'), 'tide');
  });

  it('returns to the stored look when the last save fails', async (t) => {
    const { page } = await openSettings(t, { setup: () => window.talvoFake.fail('SaveSettings', 'disk full') });
    await page.selectOption('#appearancePreset', 'obsidian');
    await waitForStatus(page, 'Could not save appearance. Try again.');
    assert.equal((await rootLook(page)).bg, '#0D0A14');
    assert.equal(await page.inputValue('#appearancePreset'), 'talvo');
  });

  it('stores a three-digit hex colour as six upper-case digits, and picks the text colour on it', async (t) => {
    const { page } = await openSettings(t);
    await page.fill('[data-appearance-hex="accent"]', 'ff0');
    await page.press('[data-appearance-hex="accent"]', 'Enter');
    await waitForStatus(page, 'Appearance saved.');
    assert.equal((await savedAppearances(page)).at(-1).profile.accent, '#FFFF00');
    assert.equal(await page.inputValue('[data-appearance-hex="accent"]'), '#FFFF00');
    assert.equal((await rootLook(page)).onAccent, '#000000');
    assert.equal(await page.isDisabled('[data-appearance-clear="accent"]'), false);

    await page.fill('[data-appearance-hex="accent"]', '3a1');
    await page.press('[data-appearance-hex="accent"]', 'Enter');
    await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--palette-accent') === '#33AA11');
    assert.equal((await rootLook(page)).onAccent, '#000000');
    await page.fill('[data-appearance-hex="accent"]', '123');
    await page.press('[data-appearance-hex="accent"]', 'Enter');
    await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--palette-accent') === '#112233');
    assert.equal((await rootLook(page)).onAccent, '#FFFFFF');

    await page.click('[data-appearance-clear="accent"]');
    await waitForStatus(page, 'Appearance saved.');
    assert.equal((await savedAppearances(page)).at(-1).profile.accent, '');
    assert.equal(await page.isDisabled('[data-appearance-clear="accent"]'), true);
  });

  it('refuses a bad hex colour and a size out of range in place, sending nothing', async (t) => {
    const { page } = await openSettings(t);
    await page.fill('[data-appearance-hex="background"]', '#12');
    await page.press('[data-appearance-hex="background"]', 'Enter');
    assert.equal(await statusText(page), 'Enter a three- or six-digit hex color, such as #9B5CF6.');
    assert.equal(await page.getAttribute('[data-appearance-hex="background"]', 'aria-invalid'), 'true');
    await page.fill('#appearanceUiSize', '21');
    await page.press('#appearanceUiSize', 'Tab');
    assert.equal(await statusText(page), 'Enter a whole number from 10 to 20.');
    assert.equal(await page.inputValue('#appearanceUiSize'), '13');
    await page.fill('#appearanceCodeSize', '12.5');
    await page.press('#appearanceCodeSize', 'Tab');
    assert.equal(await statusText(page), 'Enter a whole number from 9 to 22.');
    assert.deepEqual(await savedAppearances(page), []);
  });

  it('edits the scheme\'s own profile with separate profiles', async (t) => {
    const { page } = await openSettings(t, { scheme: 'light' });
    await page.selectOption('#appearanceMode', 'system');
    await waitForStatus(page, 'Appearance saved.');
    await page.check('#appearanceSeparate');
    await waitForStatus(page, 'Appearance saved.');
    assert.equal(await page.textContent('[data-appearance-editing]'), 'Editing light mode');
    await page.selectOption('#appearancePreset', 'ember');
    await waitForStatus(page, 'Appearance saved.');
    const last = (await savedAppearances(page)).at(-1);
    assert.deepEqual([last.separate, last.light.preset, last.dark.preset, last.profile.preset], [true, 'ember', 'talvo', 'talvo']);
    assert.equal((await rootLook(page)).bg, '#FFF4E7');
  });

  it('previews a slider while it moves and saves it once', async (t) => {
    const { page } = await openSettings(t);
    await page.$eval('#appearanceShadow', (slider) => {
      slider.value = '40';
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--ui-text-shadow')), '0 1px 2px rgb(0 0 0 / 40%)');
    assert.equal(await page.textContent('[data-appearance-value="shadow"]'), '40');
    assert.deepEqual(await savedAppearances(page), []);
    await page.$eval('#appearanceShadow', (slider) => slider.dispatchEvent(new Event('change', { bubbles: true })));
    await waitForStatus(page, 'Appearance saved.');
    assert.deepEqual((await savedAppearances(page)).map((appearance) => appearance.profile.shadow), [40]);
  });
});

describe('themes', () => {
  const theme = (appearance) => ({ name: 'theme.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ version: 1, appearance })) });

  it('imports a theme with lower-case colours, and refuses files it can\'t take', async (t) => {
    const { page } = await openSettings(t);
    const lower = { ...DEFAULT_APPEARANCE, mode: 'light', profile: { ...DEFAULT_PROFILE, accent: '#9b5cf6', background: '#fafafa' } };
    await page.setInputFiles('#appearanceFile', theme(lower));
    await waitForStatus(page, 'Theme imported.');
    const imported = (await savedAppearances(page)).at(-1);
    assert.deepEqual(imported.profile, { ...DEFAULT_PROFILE, accent: '#9B5CF6', background: '#FAFAFA' });
    assert.equal((await rootLook(page)).bg, '#FAFAFA');

    const refused = [
      [theme({ ...DEFAULT_APPEARANCE, profile: { ...DEFAULT_PROFILE, ui_size: 30 } }), 'This theme contains unsupported or missing settings.'],
      [{ name: 'big.json', mimeType: 'application/json', buffer: Buffer.alloc(16385, 32) }, 'Choose a Talvo theme file under 16 KB.'],
      [{ name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('{"version": 1') }, 'Choose a valid Talvo theme JSON file.'],
      [{ name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('{"version": 2, "appearance": {}}') }, 'Choose a Talvo theme file.'],
    ];
    for (const [file, message] of refused) {
      await page.setInputFiles('#appearanceFile', file);
      await waitForStatus(page, message);
    }
    assert.equal((await savedAppearances(page)).length, 1);
  });

  it('exports the current look through the native save dialog and copies it', async (t) => {
    const { page, callsTo } = await openSettings(t);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.click('#appearanceExport');
    await waitForStatus(page, 'Theme exported.');
    const [[text]] = await callsTo('SaveAppearanceTheme');
    assert.deepEqual(JSON.parse(text), { version: 1, appearance: { ...DEFAULT_APPEARANCE, mode: 'dark' } });
    assert.equal(text, JSON.stringify(JSON.parse(text), null, 2));
    await page.click('#appearanceCopy');
    await waitForStatus(page, 'Theme copied.');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text);

    await page.evaluate(() => window.talvoFake.fail('SaveAppearanceTheme', 'dialog answers: wrong kind'));
    await page.click('#appearanceExport');
    await waitForStatus(page, 'Could not export the theme. Try again.');
    assert.equal(await page.isDisabled('#appearanceExport'), false);
  });
});

describe('smart punctuation', () => {
  it('types arrows and curly quotes in the support description while it is on', async (t) => {
    const { page } = await openLauncherPage(t, {
      setup: (appearance) => window.talvoFake.answer('LoadConfig', { appearance }),
      arg: { ...DEFAULT_APPEARANCE, smart_punctuation: true },
    });
    await waitForReady(page);
    await page.evaluate(() => {
      const field = document.createElement('textarea');
      field.id = 'supportDescription';
      field.setAttribute('aria-label', 'Description');
      document.body.append(field);
      const other = document.createElement('textarea');
      other.id = 'otherField';
      other.setAttribute('aria-label', 'Other');
      document.body.append(other);
    });
    await page.type('#supportDescription', 'a -> b "c" it\'s...');
    assert.equal(await page.inputValue('#supportDescription'), 'a → b “c” it’s…');
    await page.keyboard.press('Control+Z');
    assert.equal(await page.inputValue('#supportDescription'), 'a → b “c” it’s...', 'undo takes back the replacement');
    await page.type('#otherField', 'a -> "b"');
    assert.equal(await page.inputValue('#otherField'), 'a -> "b"');
  });
});

describe('the settings view', () => {
  it('saves each control\'s own key as it changes, a muted volume included', async (t) => {
    const { page, callsTo } = await openSettings(t);
    assert.equal(await page.inputValue('#settingsMusicVolume'), '35');
    assert.equal(await page.isChecked('#settingsShortcuts'), true);
    await page.$eval('#settingsMusicVolume', (slider) => {
      slider.value = '0';
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      slider.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await page.waitForSelector('#settingsSaved:not(.hide)');
    await page.selectOption('#settingsCloseAction', 'tray');
    await page.fill('#settingsHeapMax', '4096');
    await page.press('#settingsHeapMax', 'Tab');
    await page.fill('#settingsHeapMin', '');
    await page.press('#settingsHeapMin', 'Tab');
    await page.uncheck('#settingsShortcuts');
    await page.selectOption('#settingsViewportFps', 'Unlimited');
    await page.fill('#settingsHotkey', 'F9');
    await page.press('#settingsHotkey', 'Tab');
    await page.waitForFunction(() => window.talvoFake.callsTo('SaveSettings').length === 6);
    assert.deepEqual(await callsTo('SaveSettings'), [
      [{ music_volume: 0 }], [{ close_action: 'tray' }], [{ heap_max_mb: 4096 }], [{ keyboard_shortcuts: false }],
      [{ viewport_fps: 'Unlimited' }], [{ performance_hotkey: 'F9' }],
    ]);
    assert.equal(await page.textContent('[data-setting-value="music_volume"]'), '0');
    assert.equal(await page.isVisible('#settingsSaved'), true);
  });

  it('resets every default and the appearance after asking, and shows them', async (t) => {
    const { page, callsTo, prompts } = await openSettings(t);
    await page.selectOption('#appearancePreset', 'ember');
    await waitForStatus(page, 'Appearance saved.');
    await page.selectOption('#settingsCloseAction', 'exit');
    await page.click('#settingsReset');
    await page.waitForFunction(() => window.talvoFake.callsTo('LoadConfig').length >= 4);
    assert.deepEqual(prompts, ['Reset every setting on this page to its default?']);
    const last = (await callsTo('SaveSettings')).at(-1)[0];
    assert.deepEqual(last, {
      music_volume: 35, sfx_volume: 80, close_action: '', remember_me: true, heap_min_mb: 1024, heap_max_mb: 2048,
      performance_hotkey: 'F3', dev_overlay_details: false, keyboard_shortcuts: true, viewport_fps: 'Fps 30', model_tweening: false,
      theme_color: '#9B5CF6', theme_accent_color: '#D4A34A', dynamic_accent: false, font: 'Inter', font_size: 13, font_shadow: 0,
      animations: true, appearance: DEFAULT_APPEARANCE,
    });
    await page.waitForFunction(() => document.getElementById('appearancePreset').value === 'talvo');
    assert.equal((await rootLook(page)).bg, '#0D0A14');
    assert.equal(await page.isDisabled('#settingsReset'), false);
  });
});

describe('page quality', () => {
  it('finds nothing serious in the settings view and the editor in either scheme, at three sizes', async (t) => {
    const findings = [];
    for (const scheme of ['dark', 'light']) {
      const opened = await openSettings(t, {
        scheme, arg: DEFAULT_APPEARANCE, setup: (appearance) => window.talvoFake.answer('LoadConfig', { appearance, install_uuid_configured: true }),
      });
      const { page, screenshot } = opened;
      await page.mouse.move(0, 0);
      findings.push(...(await seriousFindings(page)).map((finding) => `${scheme}: ${finding}`));
      const checks = [
        { what: 'heap field border', selector: '#settingsHeapMin', property: 'borderTopColor', behind: '.settings-card', minimum: 3 },
        { what: 'hex field border', selector: '[data-appearance-hex="accent"]', property: 'borderTopColor', behind: '#settingsAppearance', minimum: 3 },
        { what: 'colour picker border', selector: '[data-appearance-color="accent"]', property: 'borderTopColor', behind: '#settingsAppearance', minimum: 3 },
      ];
      // The page's own look for the desktop's scheme, then the reference palettes.
      findings.push(...(await shortfallsNow(page, checks, `own ${scheme}`)));
      for (const [width, height] of SIZES) {
        await page.setViewportSize({ width, height });
        await screenshot(`page-settings-${scheme}-${width}x${height}`);
        await page.locator('#settingsAppearance').scrollIntoViewIfNeeded();
        await screenshot(`page-appearance-editor-${scheme}-${width}x${height}`);
        await page.evaluate(() => document.querySelector('main.main').scrollTo(0, 0));
      }
      if (scheme === 'dark') findings.push(...(await contrastShortfalls(page, checks)));
    }
    assert.deepEqual(findings, []);
  });

  it('keeps the primary buttons\' text readable with every preset\'s accent in both schemes', async (t) => {
    const { page } = await openSettings(t);
    const short = [];
    for (const preset of ['talvo', 'obsidian', 'ember', 'tide']) {
      for (const scheme of ['dark', 'light']) {
        await page.selectOption('#appearanceMode', scheme);
        await page.selectOption('#appearancePreset', preset);
        await waitForStatus(page, 'Appearance saved.');
        await page.evaluate(() => document.body.dataset.pane = 'login');
        short.push(...(await shortfallsNow(page, [
          { what: 'Sign in button text', selector: '#loginSubmit', property: 'color', behind: '#loginCard', minimum: 4.5 },
        ], `${preset} ${scheme}`)));
        await page.evaluate(() => document.body.dataset.pane = 'dashboard');
      }
    }
    assert.deepEqual(short, []);
  });
});
