// The world map view in the real launcher window against the services
// emulator: the web view reaches the web origin's "/map" (through the
// development build's forwarder, trusting the emulator's CA), shows it in
// the view's frame, and the frame reports "ready". A screenshot of the view
// is kept in the build's artifacts folder.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  pane, readLog, screenshotDisplay, signInThroughWindow, openLauncherWindow, waitFor,
} from '../support/window.mjs';

const STAFF = { email: 'staff@talvo.test', password: 'staff-demo-pass', name: 'Demo Staff' };

// Null until the view's parts have loaded (on its first opening).
const mapStatus = (driver) => driver.executeScript('return document.getElementById("mapStatus")?.textContent ?? null');

describe('world map in the launcher window', () => {
  it('loads the web site\'s map in its frame and shows it ready', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    await emulatorControl('DELETE', 'requests');
    const { driver } = await openLauncherWindow(t, home);
    assert.equal(await pane(driver), 'login');
    await signInThroughWindow(driver, STAFF);

    await driver.findElement({ css: '#sidebar [data-view="map"]' }).click();
    await waitFor(async () => (await mapStatus(driver)) === 'Explore terrain, objects and NPCs',
      { timeoutMs: 30000, what: 'the map frame to report ready' }).catch(async (error) => {
      // What the view and the launcher's log said, for a failure seen only in CI.
      const notice = await driver.executeScript('return document.getElementById("mapNotice")?.textContent ?? null');
      const forwarder = (await readLog(home)).split('\n').filter((line) => line.includes('forwarder'));
      await screenshotDisplay('window-map-failed');
      throw new Error(`${error.message}; status ${JSON.stringify(await mapStatus(driver))}, notice ${JSON.stringify(notice)}, ` +
        `forwarder log ${JSON.stringify(forwarder.slice(-5))}`);
    });
    const frame = await driver.findElement({ id: 'mapFrame' });
    assert.equal(await frame.getAttribute('src'), 'https://talvo.test/map');
    assert.equal(await driver.executeScript('return document.getElementById("mapNotice").classList.contains("hide")'), true);

    const requests = await emulatorControl('GET', 'requests');
    assert.ok(requests.some((request) => request.method === 'GET' && request.path === '/map'),
      'the frame\'s page came from the emulator');

    await new Promise((resolve) => setTimeout(resolve, 600)); // the view's entrance animation
    const shot = await screenshotDisplay('window-map');
    assert.ok(shot.spread > 0.02, `screenshot ${shot.file} looks blank`);
  });
});
