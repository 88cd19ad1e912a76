// The sign-in pane against the fake backend: browser verification, an
// expired sign-in and log-out.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, STAFF, loginMessage, signInPage, signInThroughForm, startBrowser, stopBrowser, visible, waitForPane,
} from '../support/browser.mjs';

const EXPIRED =
  'Your eight-hour launcher authorization expired. Sign in again to continue; after your password, choose Device key, Authenticator app, or Recovery code.';

before(startBrowser);
after(stopBrowser);

describe('browser verification', () => {
  it('polls until verified and passes the session to Login', async (t) => {
    const { page, callsTo } = await signInPage(t, {
      clock: true,
      setup: () => {
        let polls = 0;
        window.talvoFake.answer('VerifyStart', { session: 'vs-77', verify_url: 'https://talvo.test/v', ttl: 60 });
        window.talvoFake.answer('VerifyPoll', () => {
          polls += 1;
          if (polls === 1) throw new Error('offline'); // a failed poll is only skipped
          return polls < 3 ? 'pending' : 'verified';
        });
      },
    });
    await page.click('#verifySlot');
    await page.waitForFunction(() => document.getElementById('verifyText').textContent === 'Solve the challenge in your browser…');
    await page.clock.runFor(4600);
    await page.waitForFunction(() => document.getElementById('verifyText').textContent === 'Verified');
    assert.equal(await page.locator('#verifyDetail').innerText(), 'Cloudflare Turnstile');
    assert.deepEqual(await callsTo('VerifyPoll'), [['vs-77'], ['vs-77'], ['vs-77']]);
    await page.fill('#loginEmail', 'player@talvo.test');
    await page.fill('#loginPassword', 'player-demo-pass');
    await page.click('#loginSubmit');
    await page.waitForFunction(() => window.talvoFake.callsTo('Login').length === 1);
    assert.deepEqual(await callsTo('Login'), [['player@talvo.test', 'player-demo-pass', 'vs-77', false]]);
  });

  const endings = [
    ['expired', 'Verification expired — click to retry.', 10],
    ['pending', 'Verification timed out — click to retry.', 7],
  ];
  for (const [answer, text, ttl] of endings) {
    it(`says "${text}"`, async (t) => {
      const { page } = await signInPage(t, {
        clock: true,
        arg: { answer, ttl },
        setup: ({ answer: status, ttl: seconds }) => {
          window.talvoFake.answer('VerifyStart', { session: 'vs-1', ttl: seconds });
          window.talvoFake.answer('VerifyPoll', status);
        },
      });
      await page.click('#verifySlot');
      await page.waitForFunction(() => document.getElementById('verifyText').textContent.startsWith('Solve'));
      await page.clock.runFor(ttl * 1000 + 1600);
      await page.waitForFunction((expected) => document.getElementById('verifyText').textContent === expected, text);
    });
  }
});

describe('leaving the dashboard', () => {
  it('handles an expired sign-in once until the next sign-in', async (t) => {
    const { page, callsTo, emit } = await signInPage(t);
    await signInThroughForm(page, STAFF);
    await page.click('.sidebar [data-view="admin"]');
    await emit('auth:required');
    await emit('auth:required');
    await waitForPane(page, 'login');
    assert.equal(await loginMessage(page), EXPIRED);
    assert.equal(await page.getAttribute('#loginError', 'data-tone'), 'notice');
    assert.equal(await page.inputValue('#loginEmail'), 'staff@talvo.test');
    assert.equal(await page.inputValue('#loginPassword'), '');
    assert.equal(await visible(page, '.sidebar [data-view="admin"]'), false);
    await page.waitForFunction(() => window.talvoFake.callsTo('Logout').length === 1);
    await emit('auth:required');
    assert.equal((await callsTo('Logout')).length, 1);

    await signInThroughForm(page, STAFF);
    await emit('auth:required');
    await waitForPane(page, 'login');
    await page.waitForFunction(() => window.talvoFake.callsTo('Logout').length === 2);
  });

  it('fills the remembered e-mail after an expiry without a known address', async (t) => {
    const { page, emit } = await signInPage(t, {
      setup: () => window.talvoFake.answer('LoadConfig', { username: 'kept@talvo.test', remember_me: false }),
    });
    await signInThroughForm(page, { ...PLAYER, email: '' }, { email: 'player@talvo.test' });
    await emit('auth:required');
    await page.waitForFunction(() => document.getElementById('loginEmail').value === 'kept@talvo.test');
  });

  it('logs out to the sign-in pane', async (t) => {
    const { page, callsTo } = await signInPage(t);
    await signInThroughForm(page, STAFF);
    await page.click('#logoutButton');
    await waitForPane(page, 'login');
    assert.equal((await callsTo('Logout')).length, 1);
    assert.equal(await page.evaluate(() => window.talvoAuthorityUserId), null);
    assert.equal(await visible(page, '#loginError'), false);
    assert.equal(await page.inputValue('#loginPassword'), '');
  });
});
