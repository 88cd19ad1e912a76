// The account in the real launcher window, from a fresh home: the privacy
// notice stands before the first device report, the account view lists this
// launcher and a browser session, one session is revoked, two-factor is
// enabled with the services' QR code shown as an image, a changed message of
// the day becomes a desktop notification on the test's own session bus, and
// "Revoke all" returns to the sign-in pane. Screenshots of the notice, the
// account view and the two-factor dialog are kept in the artefacts folder.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';

import { until } from 'selenium-webdriver';

import { totp } from '../../tools/emulator/lib/totp.mjs';
import { emulatorControl } from '../support/emulator.mjs';
import { buildDir, makeHome } from '../support/launcher-tools.mjs';
import { startNotifyMonitor, startPrivateBus } from '../support/session-bus.mjs';
import {
  DEMO_PLAYER as PLAYER, pane, screenshotDisplay, signInThroughWindow, openLauncherWindow, waitFor,
} from '../support/window.mjs';

const run = promisify(execFile);
const wmClose = path.join(buildDir, 'tests', 'talvo-wm-close');
const NOTICE_TITLE = 'About device fingerprinting';

// The ids of visible windows titled exactly `title`.
async function visibleWindows(title) {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]);
    return stdout.split('\n').filter(Boolean);
  } catch (error) {
    if (error.code === 1) return [];  // xdotool found nothing
    throw error;
  }
}

async function observeReports() {
  return (await emulatorControl('GET', 'requests')).filter((request) => request.path === '/api/launcher/observe').length;
}

// The rows of the sessions list as the player sees them.
function sessionRows(driver) {
  return driver.executeScript(`return [...document.querySelectorAll('#accountSessions > li')].map((item) => ({
    kind: item.dataset.kind,
    title: item.querySelector('.account-session-title').textContent,
    action: item.querySelector('button, .account-session-current').textContent,
  }))`);
}

// Until no animation or transition runs, so a screenshot shows the settled view.
function animationsSettled(driver) {
  return waitFor(() => driver.executeScript(
    "return document.getAnimations().every((animation) => animation.playState !== 'running')"),
  { what: 'the page\'s animations to settle' });
}

// Answers the page's window.confirm with OK and returns its text.
async function acceptConfirmation(driver) {
  const prompt = await driver.wait(until.alertIsPresent(), 10000);
  const text = await prompt.getText();
  await prompt.accept();
  return text;
}

async function shot(name) {
  const picture = await screenshotDisplay(name);
  assert.ok(picture.spread > 0.02, `screenshot ${picture.file} looks blank`);
}

describe('the account in the launcher window', () => {
  it('notice before report, sessions, revoke, two-factor, a MOTD toast and "Revoke all"', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    await emulatorControl('DELETE', 'requests');
    const bus = await startPrivateBus(home);
    const notifications = await startNotifyMonitor(home, bus.address);
    // No queued answers: the notice opens as a real dialog on the display.
    const answers = path.join(home, 'dialog-answers');
    await writeFile(answers, '');

    const { driver } = await openLauncherWindow(t, home, { env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    assert.equal(await pane(driver), 'login');
    await signInThroughWindow(driver);

    // The notice is on screen and holds the device report back.
    const [notice] = await waitFor(async () => {
      const shown = await visibleWindows(NOTICE_TITLE);
      return shown.length > 0 && shown;
    }, { what: 'the privacy notice on screen' });
    const asked = (await readFile(`${answers}.log`, 'utf8')).split('\n').filter(Boolean).map((line) => JSON.parse(line));
    assert.deepEqual(asked.map((dialog) => dialog.title), [NOTICE_TITLE]);
    await shot('window-privacy-notice');
    assert.equal(await observeReports(), 0, 'a device report went out while the notice was on screen');

    // Closed the way a window manager closes it: its only answer, "Got it".
    await run(wmClose, [notice]);
    await waitFor(async () => (await visibleWindows(NOTICE_TITLE)).length === 0, { what: 'the notice to close' });
    await waitFor(async () => (await observeReports()) > 0, { what: 'the device report' });

    // The account view: this launcher first, then the browser session every
    // account starts with.
    await driver.findElement({ css: '.sidebar [data-view="account"]' }).click();
    await waitFor(async () => (await sessionRows(driver)).length === 2, { what: 'the two sessions' });
    const rows = await sessionRows(driver);
    assert.deepEqual(rows[0], { kind: 'launcher', title: 'This launcher', action: 'Current' });
    assert.equal(rows[1].kind, 'browser');
    assert.match(rows[1].title, /^Web dashboard · /);
    assert.equal(rows[1].action, 'Revoke');
    assert.equal(await driver.findElement({ id: 'accountEmail' }).getText(), PLAYER.email);
    assert.equal(await driver.findElement({ id: 'accountTwofaStatus' }).getText(), 'Disabled');
    await animationsSettled(driver);
    await shot('window-account-view');

    // Revoking the browser session leaves only this launcher.
    await driver.findElement({ css: '#accountSessions > li[data-kind="browser"] button' }).click();
    assert.match(await acceptConfirmation(driver), /^Revoke Web dashboard · .*That device will need to sign in again\.$/);
    await waitFor(async () => (await sessionRows(driver)).length === 1, { what: 'the revoked session to go' });
    assert.deepEqual(await sessionRows(driver), [{ kind: 'launcher', title: 'This launcher', action: 'Current' }]);

    // Two-factor enrolment: the QR code is an image of a data: address,
    // never the services' SVG markup in the page.
    await driver.findElement({ id: 'accountTwofaEnable' }).click();
    const secret = await waitFor(() => driver.executeScript(
      "return document.querySelector('#twofaQR img') && document.getElementById('twofaSecret').textContent"),
    { what: 'the QR code and the secret' });
    const qr = await driver.executeScript(`const box = document.getElementById('twofaQR');
      const image = box.firstElementChild;
      return { children: box.children.length, tag: image.tagName, src: image.src.slice(0, 26),
        svgElements: box.querySelectorAll('svg').length, alt: image.alt }`);
    assert.deepEqual(qr, {
      children: 1, tag: 'IMG', src: 'data:image/svg+xml;base64,', svgElements: 0, alt: 'QR code for your authenticator app',
    });
    await waitFor(() => driver.executeScript(
      "const image = document.querySelector('#twofaQR img'); return image.complete && image.naturalWidth > 0"),
    { what: 'the QR image to be decoded' });
    await animationsSettled(driver);
    await shot('window-twofa-modal');
    await driver.findElement({ id: 'twofaConfirmCode' }).sendKeys(totp(secret, Date.now()));
    await driver.findElement({ id: 'twofaConfirm' }).click();
    const codes = await waitFor(async () => {
      const shown = await driver.executeScript("return [...document.querySelectorAll('#twofaCodes li')].map((li) => li.textContent)");
      return shown.length > 0 && shown;
    }, { what: 'the recovery codes' });
    assert.ok(codes.every((code) => code.length > 0), `recovery codes: ${codes}`);
    await driver.findElement({ id: 'twofaDone' }).click();
    await waitFor(async () => (await driver.findElement({ id: 'accountTwofaStatus' }).getText()) === 'Enabled',
      { what: 'two-factor to show as enabled' });

    // A changed message of the day becomes a desktop notification. The page
    // asks for the status every five minutes; the test runs that refresh now.
    const motd = 'Double XP weekend starts now';
    await emulatorControl('PUT', 'launcher-document?merge=true', { motd });
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      import('./js/status.js').then((status) => status.refreshLauncherStatus()).then(() => done(true), (error) => done(String(error)));`);
    const [toast] = await notifications.until((calls) => calls.length > 0);
    assert.equal(toast[0], 'Talvo Launcher');
    assert.match(toast[1], new RegExp(`^${home}/Talvo/icons/(default|halloween|winter)\\.png$`));
    assert.deepEqual(toast.slice(2, 4), ['Talvo update', motd]);
    assert.equal(await driver.findElement({ id: 'homeGreetingSub' }).getAttribute('textContent'), motd);

    // "Revoke all" ends every session at the services and signs out here.
    await driver.findElement({ id: 'accountRevokeAll' }).click();
    assert.match(await acceptConfirmation(driver), /^Revoke every currently active launcher token/);
    await waitFor(async () => (await pane(driver)) === 'login', { what: 'the sign-in pane' });
    const tokens = await emulatorControl('GET', 'identity/sessions');
    assert.ok(tokens.length > 0);
    assert.deepEqual(tokens.filter((token) => token.live), [], 'a token outlived "Revoke all"');
    assert.equal(await observeReports(), 1, 'one device report for the whole run');
  });
});
