// The real launcher window against the services emulator: the demo player
// signs in through the page and reaches the dashboard. Screenshots of both
// panes are kept in the build's artifacts folder.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  DEMO_PLAYER as PLAYER, pane, screenshotDisplay, signInThroughWindow, openLauncherWindow, waitFor,
} from '../support/window.mjs';

describe('sign-in in the launcher window', () => {
  it('signs the demo player in through the page and shows the dashboard', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    await emulatorControl('DELETE', 'requests');
    const { driver } = await openLauncherWindow(t, home);
    // Until the native side binds Login there is nothing to sign in with; the
    // test starts running by itself once it does.
    if (!(await driver.executeScript('return typeof window.talvo.App.Login === "function"'))) {
      t.skip('the native side does not bind Login yet (window.talvo.App.Login is undefined)');
      return;
    }
    assert.equal(await pane(driver), 'login');
    const shot = await screenshotDisplay('window-sign-in-pane');
    assert.ok(shot.spread > 0.02, `screenshot ${shot.file} looks blank`);

    await signInThroughWindow(driver, { ...PLAYER, email: `  ${PLAYER.email} ` });

    assert.equal(await driver.findElement({ id: 'homeGreetingName' }).getText(), PLAYER.name);
    assert.equal(await driver.executeScript('return window.talvoAuthorityUserId'), 1001);
    // The player holds no permission: every gated sidebar entry is hidden.
    const shownGated = await driver.executeScript(
      'return [...document.querySelectorAll("#sidebar [data-requires-permission]")].filter((e) => e.offsetParent !== null).length');
    assert.equal(shownGated, 0);

    const requests = await emulatorControl('GET', 'requests');
    const login = requests.find((request) => request.method === 'POST' && request.path === '/api/launcher/login');
    assert.ok(login, 'the page\'s sign-in reached the services');
    assert.equal(JSON.parse(login.body).email, PLAYER.email);

    // The privacy notice came first (dismissed through the development dialog
    // answers), then exactly one device report.
    const observed = async () => (await emulatorControl('GET', 'requests'))
      .filter((request) => request.path === '/api/launcher/observe').length;
    await waitFor(async () => (await observed()) > 0, { what: 'the device report' });
    const shown = (await readFile(path.join(home, 'dialog-answers.log'), 'utf8'))
      .split('\n').filter(Boolean).map((line) => JSON.parse(line));
    assert.deepEqual(shown.map((dialog) => dialog.title), ['About device fingerprinting']);
    assert.equal(await observed(), 1);

    // Let the dashboard's entrance animation settle before the picture.
    await new Promise((resolve) => setTimeout(resolve, 600));
    const dashboard = await screenshotDisplay('window-dashboard');
    assert.ok(dashboard.spread > 0.02, `screenshot ${dashboard.file} looks blank`);
  });
});
