// The real launcher window against the services emulator: the staff user
// connects Spotify through the stand-in browser (the real loopback port
// 53123), sees the now-playing panel with its album art from the launcher's
// own image path, and plays, pauses and skips on the emulated player. A
// screenshot of the view goes to the build's artifacts folder.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import { browserLog, configureSpotify, standInBrowserEnv } from '../support/spotify.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };

// Both read nothing (null, false) while the view's parts are still loading.
const text = (driver, id) => driver.executeScript(`return document.getElementById('${id}')?.textContent ?? null`);
const shows = (driver, id) => driver.executeScript(
  `const node = document.getElementById('${id}'); return Boolean(node) && !node.classList.contains('hide')`);

describe('music in the launcher window', () => {
  it('connects through the browser and controls the player', async (t) => {
    const home = await makeHome(t);
    await configureSpotify(home);
    const log = path.join(home, 'browser.log');
    await emulatorControl('POST', 'reset');
    const { driver } = await openLauncherWindow(t, home, { env: standInBrowserEnv(log) });
    await signInThroughWindow(driver, STAFF);

    await driver.findElement({ css: '.sidebar [data-view="music"]' }).click();
    await waitFor(() => shows(driver, 'musicConnect'), { what: 'the connect panel' });
    await driver.findElement({ id: 'musicConnectButton' }).click();
    await waitFor(async () => (await text(driver, 'musicSignedIn')) === 'Signed in · Demo Listener',
      { timeoutMs: 30000, what: '"Signed in · Demo Listener"' });
    assert.equal((await browserLog(log))[0].title, 'Talvo · Spotify · connected');

    const art = await waitFor(async () => {
      const loaded = await driver.executeScript(`const art = document.getElementById('musicArt');
        return art.complete && art.naturalWidth > 0 && [new URL(art.src).pathname, art.naturalWidth];`);
      return loaded;
    }, { what: 'the album art' });
    assert.deepEqual(art, ['/_talvo/spotify-art/1', 300]);
    assert.equal(await text(driver, 'musicTitle'), 'Harbour Lights');
    assert.equal(await text(driver, 'musicDevice'), ' · Playing on Demo Speaker');

    await new Promise((resolve) => setTimeout(resolve, 600));  // the view's entrance animation
    const shot = await screenshotDisplay('window-music');
    assert.ok(shot.spread > 0.02, `screenshot ${shot.file} looks blank`);

    await driver.findElement({ id: 'musicPlayPause' }).click();
    await waitFor(async () => (await driver.executeScript(
      "return document.getElementById('musicPlayPause').getAttribute('aria-label')")) === 'Play', { what: 'paused' });
    await driver.findElement({ id: 'musicNext' }).click();
    await waitFor(async () => (await text(driver, 'musicTitle')) === 'Lantern Road', { what: 'the next track' });
    assert.equal(await text(driver, 'musicArtist'), 'Mira Vale, Oskar Lind');
    assert.deepEqual((await emulatorControl('GET', 'spotify')).controls, ['pause', 'next']);
  });
});
