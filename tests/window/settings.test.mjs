// Settings in the real launcher window against the services emulator: the
// heap sizes, the close action and a muted music volume survive a restart
// of the launcher, and a theme exported through the native save dialog
// (answered by the development dialog answers) imports back through the
// editor's file input, colours in lower case included. Screenshots of the
// settings view and the appearance editor go to the artefacts.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  screenshotDisplay, signInThroughWindow, openLauncherWindow, waitFor,
} from '../support/window.mjs';

const answer = (lines) => `${lines.map((line) => JSON.stringify(line)).join('\n')}\n`;

// Sets a control's value as a person would leave it and sends its change.
function setControl(driver, selector, value) {
  return driver.executeScript(`
    const control = document.querySelector(arguments[0]);
    if (control.type === 'checkbox') control.checked = arguments[1]; else control.value = String(arguments[1]);
    control.dispatchEvent(new Event('input', { bubbles: true }));
    control.dispatchEvent(new Event('change', { bubbles: true }));`, selector, value);
}

// Clicks a button as a person would, after bringing it into the middle of
// the view at once (the main area scrolls smoothly, and a moving button
// can't be clicked).
async function clickButton(driver, id) {
  await driver.executeScript('document.getElementById(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })', id);
  await driver.findElement({ id }).click();
}

const storedSettings = (driver) => driver.executeAsyncScript('window.talvo.App.LoadConfig().then(arguments[0])');
const statusText = (driver) => driver.executeScript('return document.getElementById("appearanceStatus").textContent');
const controlValues = (driver) => driver.executeScript(`return {
  heapMin: document.getElementById('settingsHeapMin').value,
  heapMax: document.getElementById('settingsHeapMax').value,
  close: document.getElementById('settingsCloseAction').value,
  music: document.getElementById('settingsMusicVolume').value,
  musicLabel: document.querySelector('[data-setting-value="music_volume"]').textContent,
  preset: document.getElementById('appearancePreset').value,
  accent: document.querySelector('[data-appearance-hex="accent"]').value,
  bg: document.documentElement.style.getPropertyValue('--bg'),
}`);

async function openLauncherSettings(t, home) {
  const session = await openLauncherWindow(t, home);
  const { driver } = session;
  await signInThroughWindow(driver);
  await driver.findElement({ css: '.sidebar [data-view="settings"]' }).click();
  await waitFor(async () => (await driver.executeScript(
    'return document.getElementById("settingsInstallId")?.textContent ?? null')) === 'Configured (kept private)', { what: 'the settings view' });
  return session;
}

describe('settings in the launcher window', () => {
  it('keeps the settings across a restart and imports an exported theme back', async (t) => {
    const home = await makeHome(t);
    const exported = path.join(home, 'exported-theme.json');
    await emulatorControl('POST', 'reset');
    const answers = path.join(home, 'dialog-answers');
    await writeFile(answers, answer([{ dialog: 'message', button: 'Got it' }, { dialog: 'save', path: exported }]));

    const first = await openLauncherSettings(t, home);
    let { driver } = first;
    await setControl(driver, '#settingsHeapMax', 4096);
    await setControl(driver, '#settingsHeapMin', 512);
    await setControl(driver, '#settingsCloseAction', 'tray');
    await setControl(driver, '#settingsMusicVolume', 0);
    await waitFor(async () => {
      const stored = await storedSettings(driver);
      return stored.heap_min_mb === 512 && stored.heap_max_mb === 4096 && stored.close_action === 'tray' && stored.music_volume === 0;
    }, { what: 'the four settings to be stored' });

    // A look of its own, exported through the native save dialog.
    await setControl(driver, '#appearanceMode', 'dark');
    await setControl(driver, '#appearancePreset', 'ember');
    await waitFor(async () => (await storedSettings(driver)).appearance?.profile?.preset === 'ember', { what: 'the ember preset to be stored' });
    await setControl(driver, '[data-appearance-hex="accent"]', '#9b5cf6');
    await waitFor(async () => (await storedSettings(driver)).appearance?.profile?.accent === '#9B5CF6', { what: 'the accent to be stored' });
    await clickButton(driver, 'appearanceExport');
    await waitFor(async () => (await statusText(driver)) === 'Theme exported.', { what: 'the export' });
    const text = await readFile(exported, 'utf8');
    const theme = JSON.parse(text);
    assert.equal(theme.version, 1);
    assert.equal(theme.appearance.profile.preset, 'ember');
    assert.equal(theme.appearance.profile.accent, '#9B5CF6');
    assert.match(text, /^\{\n {2}"version": 1,\n {2}"appearance": \{\n {4}"mode": "dark"/);

    // Another look, then the exported one back, its colours written in lower case.
    await writeFile(exported, text.replace(/"#[0-9A-F]{6}"/g, (color) => color.toLowerCase()));
    await setControl(driver, '#appearancePreset', 'tide');
    await waitFor(async () => (await storedSettings(driver)).appearance?.profile?.preset === 'tide', { what: 'the tide preset to be stored' });
    // A window under automation answers file inputs through WebDriver's file
    // upload, not through a chooser: the path goes to the editor's file input.
    await driver.findElement({ id: 'appearanceFile' }).sendKeys(exported);
    await waitFor(async () => (await statusText(driver)) === 'Theme imported.', { timeoutMs: 10000, what: 'the import' });
    const imported = (await storedSettings(driver)).appearance;
    assert.equal(imported.profile.preset, 'ember');
    assert.equal(imported.profile.accent, '#9B5CF6');
    const shown = (await readFile(`${answers}.log`, 'utf8')).split('\n').filter(Boolean).map((line) => JSON.parse(line).title);
    assert.deepEqual(shown, ['About device fingerprinting', 'Save Talvo appearance theme']);

    const settingsShot = await screenshotDisplay('window-settings');
    assert.ok(settingsShot.spread > 0.02, `screenshot ${settingsShot.file} looks blank`);
    await driver.executeScript('document.getElementById("settingsAppearance").scrollIntoView({ behavior: "instant" })');
    const editorShot = await screenshotDisplay('window-appearance-editor');
    assert.ok(editorShot.spread > 0.02, `screenshot ${editorShot.file} looks blank`);
    await first.stop();

    // The launcher again, on the same home.
    await writeFile(answers, answer([{ dialog: 'message', button: 'Got it' }]));
    ({ driver } = await openLauncherSettings(t, home));
    await waitFor(async () => (await controlValues(driver)).heapMax === '4096', { what: 'the stored settings to show' });
    assert.deepEqual(await controlValues(driver), {
      heapMin: '512', heapMax: '4096', close: 'tray', music: '0', musicLabel: '0', preset: 'ember', accent: '#9B5CF6', bg: '#1E1211',
    });
  });
});
