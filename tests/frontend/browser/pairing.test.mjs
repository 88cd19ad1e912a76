// Browser sign-in ("pairing") against the fake backend, on Playwright's fake
// clock: the polling every two seconds, its end on success, on an error and
// on time-out, its window of at least a minute, and Cancel.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, openLauncherPage, pane, startBrowser, stopBrowser, waitForPane, waitForReady,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

// options.polls: the answers of PollBrowserPair in turn (the last repeats);
// a string is an error result, an object a success with that user, null a
// rejected call.
async function pairingPage(t, { expiresIn = 600, polls = ['pending'], startError = '', login } = {}) {
  const opened = await openLauncherPage(t, {
    clock: 'paused',
    arg: { expiresIn, polls, startError, login },
    setup: ({ expiresIn: seconds, polls: answers, startError: failure, login: loginResult }) => {
      const fake = window.talvoFake;
      if (failure) fake.fail('StartBrowserPair', failure);
      else {
        fake.answer('StartBrowserPair', {
          device_code: 'f'.repeat(64), verification_code: 'KX7P-2MQR', expires_in: seconds,
          approve_url: 'https://talvo.test/launcher/pair?c=ff',
        });
      }
      let next = 0;
      fake.answer('PollBrowserPair', () => {
        const answer = answers[Math.min(next, answers.length - 1)];
        next += 1;
        if (answer === null) throw new Error('offline');
        if (typeof answer === 'string') return { success: false, error: answer, two_factor_methods: {} };
        return { success: true, user: answer, two_factor_methods: {} };
      });
      if (loginResult) fake.answer('Login', loginResult);
    },
  });
  const { page } = opened;
  // Page loading needs timers (the connection probe); let them run.
  await page.clock.runFor(500);
  await waitForReady(page);
  return opened;
}

async function startPairing(page) {
  await page.click('#browserSignInButton');
  await page.waitForSelector('#pairCard:not(.hide)');
}

const status = (page) => page.locator('#pairStatus').innerText();
const polls = (page) => page.evaluate(() => window.talvoFake.callsTo('PollBrowserPair').length);

describe('browser sign-in', () => {
  it('shows the code, keeps polling while pending, and signs in when approved', async (t) => {
    const { page, callsTo, screenshot } = await pairingPage(t, { polls: ['pending', null, '', PLAYER] });
    await startPairing(page);
    assert.equal(await page.locator('#pairCode').innerText(), 'KX7P-2MQR');
    assert.equal(await status(page), 'Waiting for approval…');
    assert.equal(await page.locator('#loginCard').isVisible(), false);
    assert.deepEqual(await callsTo('StartBrowserPair'), [['']]);
    await screenshot('page-pairing');
    await page.clock.runFor(1900);
    assert.equal(await polls(page), 0);
    await page.clock.runFor(6000); // polls at 2, 4 and 6 seconds: pending, failed call, empty error
    assert.equal(await polls(page), 3);
    assert.equal(await pane(page), 'login');
    await page.clock.runFor(2000);
    await waitForPane(page, 'dashboard');
    assert.deepEqual(await callsTo('PollBrowserPair'), new Array(4).fill(['f'.repeat(64)]));
    assert.equal(await page.locator('#homeGreetingName').innerText(), 'Demo Player');
    assert.equal(await page.locator('#pairCard').isVisible(), false);
  });

  it('shows an error other than "pending" and stops polling', async (t) => {
    const { page } = await pairingPage(t, { polls: ['pending', 'The sign-in was denied in the browser.'] });
    await startPairing(page);
    await page.clock.runFor(4000);
    await page.waitForFunction(() => document.getElementById('pairStatus').textContent === 'The sign-in was denied in the browser.');
    await page.clock.runFor(10000);
    assert.equal(await polls(page), 2);
    assert.equal(await pane(page), 'login');
  });

  it('polls for a full minute even when the services allow less, then times out', async (t) => {
    const { page } = await pairingPage(t, { expiresIn: 30 });
    await startPairing(page);
    await page.clock.runFor(58000);
    assert.equal(await status(page), 'Waiting for approval…');
    assert.equal(await polls(page), 29);
    await page.clock.runFor(4000);
    await page.waitForFunction(() => document.getElementById('pairStatus').textContent === 'Sign-in timed out. Click Cancel and try again.');
    const count = await polls(page);
    assert.ok(count >= 29 && count <= 30, `${count} polls`);
    await page.clock.runFor(10000);
    assert.equal(await polls(page), count);
  });

  it('stops before the next poll on Cancel and returns to the sign-in card', async (t) => {
    const { page } = await pairingPage(t);
    await startPairing(page);
    await page.clock.runFor(4000);
    assert.equal(await polls(page), 2);
    await page.click('#pairCancel');
    assert.equal(await page.locator('#loginCard').isVisible(), true);
    assert.equal(await page.locator('#pairCard').isVisible(), false);
    await page.clock.runFor(10000);
    assert.equal(await polls(page), 2);
    // A new attempt starts afresh.
    await startPairing(page);
    await page.clock.runFor(2000);
    assert.equal(await polls(page), 3);
  });

  it('reopens the approval page in the browser', async (t) => {
    const { page, callsTo } = await pairingPage(t);
    await startPairing(page);
    await page.click('#pairReopen');
    await page.waitForFunction(() => window.talvoFake.callsTo('OpenExternal').length === 1);
    assert.deepEqual(await callsTo('OpenExternal'), [['https://talvo.test/launcher/pair?c=ff']]);
  });

  it('reports a failed start on the sign-in card', async (t) => {
    const { page } = await pairingPage(t, { startError: 'pair initiate: connection refused' });
    await page.click('#browserSignInButton');
    await page.waitForFunction(() => !document.getElementById('loginError').classList.contains('hide'));
    assert.equal(await page.locator('#loginError').innerText(), 'Couldn\'t start browser sign-in: pair initiate: connection refused');
    assert.equal(await page.locator('#browserSignInLabel').innerText(), 'Sign in with browser');
    assert.equal(await page.locator('#pairCard').isVisible(), false);
  });

  it('serves as the device key of a two-factor challenge', async (t) => {
    const { page, callsTo } = await pairingPage(t, {
      polls: [PLAYER],
      login: { success: false, needs_2fa: true, challenge: 'ch-device', two_factor_methods: { device_key: true, authenticator: true, recovery: false } },
    });
    await page.fill('#loginEmail', 'protected@talvo.test');
    await page.fill('#loginPassword', 'protected-demo-pass');
    await page.click('#loginSubmit');
    await page.waitForSelector('#twofaChoice:not(.hide)');
    await page.click('#methodDevice');
    await page.waitForSelector('#pairCard:not(.hide)');
    assert.deepEqual(await callsTo('StartBrowserPair'), [['ch-device']]);
    assert.equal(await page.locator('#deviceKeyHint').innerText(), 'Security key or passkey');
    await page.clock.runFor(2000);
    await waitForPane(page, 'dashboard');
  });
});
