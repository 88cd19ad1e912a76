// Sign-in ways that overlap, and what the player sees around a sign-in,
// against the fake backend: one sign-in ends every other pending flow, the
// remembered e-mail never replaces what was typed, log-out shows that it is
// under way, and focus lands on something meaningful.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, STAFF, openLauncherPage, pane, signInThroughForm, startBrowser, stopBrowser, waitForPane, waitForReady,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

const count = (page, method) => page.evaluate((name) => window.talvoFake.callsTo(name).length, method);

// Makes the given methods wait until the test releases them:
// window.talvoHeld[method](value) answers the pending call with value.
function holdCalls(methods) {
  window.talvoHeld = {};
  for (const method of methods) {
    window.talvoFake.answer(method, () => new Promise((resolve) => {
      window.talvoHeld[method] = resolve;
    }));
  }
}

const release = (page, method, value) => page.evaluate(([name, answer]) => window.talvoHeld[name](answer), [method, value]);
const held = (page, method) => page.waitForFunction((name) => typeof window.talvoHeld?.[name] === 'function', method);

describe('one sign-in ends the others', () => {
  // How a second way signs the player in while a browser pairing polls.
  const otherWays = [
    {
      what: 'a deep link',
      hold: [],
      signIn: async (page) => {
        await page.evaluate((user) => window.talvoFake.answer('ConsumeDeepLink', { success: true, user, two_factor_methods: {} }), STAFF);
        await page.evaluate(() => window.talvoFake.emit('deep-link:ready', {}));
      },
    },
    {
      what: 'a kept token answered late',
      hold: ['RevalidateStoredToken'],
      signIn: (page) => release(page, 'RevalidateStoredToken', { success: true, user: STAFF, two_factor_methods: {} }),
      beforeReady: true,
    },
  ];
  for (const { what, hold, signIn, beforeReady } of otherWays) {
    it(`stops a pending browser pairing when ${what} signs in`, async (t) => {
      const { page } = await openLauncherPage(t, {
        clock: 'paused',
        arg: PLAYER,
        setup: (approved) => {
          // The pairing is approved for another account on the first poll.
          window.talvoFake.answer('PollBrowserPair', { success: true, user: approved, two_factor_methods: {} });
        },
      });
      await page.evaluate(holdCalls, hold);
      await page.clock.runFor(500);
      if (beforeReady) await held(page, 'RevalidateStoredToken');
      else await waitForReady(page);
      assert.equal(await pane(page), 'login');
      await page.click('#browserSignInButton');
      await page.waitForSelector('#pairCard:not(.hide)');
      await signIn(page);
      await waitForPane(page, 'dashboard');
      await page.waitForFunction(() => window.talvoFake.callsTo('RunPostLoginFlow').length === 1);
      await page.clock.runFor(10000); // five polling periods
      assert.equal(await count(page, 'PollBrowserPair'), 0);
      assert.equal(await count(page, 'RunPostLoginFlow'), 1);
      assert.equal(await page.locator('#homeGreetingName').innerText(), 'Demo Staff');
    });
  }

  it('stops a browser verification and drops a form answer that arrives after a deep-link sign-in', async (t) => {
    const { page } = await openLauncherPage(t, { clock: 'paused' });
    await page.clock.runFor(500);
    await waitForReady(page);
    await page.evaluate(() => {
      window.talvoFake.answer('VerifyPoll', 'pending');
    });
    await page.click('#verifySlot');
    await page.waitForFunction(() => document.getElementById('verifyText').textContent.startsWith('Solve'));
    await page.clock.runFor(1600);
    assert.equal(await count(page, 'VerifyPoll'), 1);

    await page.evaluate(holdCalls, ['Login']);
    await page.fill('#loginEmail', 'player@talvo.test');
    await page.fill('#loginPassword', 'player-demo-pass');
    await page.click('#loginSubmit');
    await held(page, 'Login');

    await page.evaluate((user) => window.talvoFake.answer('ConsumeDeepLink', { success: true, user, two_factor_methods: {} }), STAFF);
    await page.evaluate(() => window.talvoFake.emit('deep-link:ready', {}));
    await waitForPane(page, 'dashboard');
    await release(page, 'Login', { success: true, user: PLAYER, two_factor_methods: {} });
    await page.clock.runFor(6000);
    assert.equal(await count(page, 'VerifyPoll'), 1);
    assert.equal(await count(page, 'RunPostLoginFlow'), 1);
    assert.equal(await page.locator('#homeGreetingName').innerText(), 'Demo Staff');
  });
});

describe('the remembered sign-in', () => {
  const cases = [
    { what: 'fills an untouched e-mail field', typed: null, expected: 'remembered@talvo.test', remember: true },
    { what: 'keeps what the player typed meanwhile', typed: 'typed@talvo.test', expected: 'typed@talvo.test', remember: true },
  ];
  for (const { what, typed, expected, remember } of cases) {
    it(what, async (t) => {
      const { page } = await openLauncherPage(t, {
        setup: () => {
          window.talvoHeld = {};
          window.talvoFake.answer('GetNews', () => new Promise((resolve) => {
            window.talvoHeld.GetNews = resolve;
          }));
          window.talvoFake.answer('LoadConfig', { username: 'remembered@talvo.test', remember_me: true });
        },
      });
      await held(page, 'GetNews');
      assert.equal(await pane(page), 'login');
      if (typed) await page.fill('#loginEmail', typed);
      await release(page, 'GetNews', []);
      await waitForReady(page);
      assert.equal(await page.inputValue('#loginEmail'), expected);
      assert.equal(await page.getAttribute('#rememberCheck', 'aria-checked'), String(remember));
    });
  }

  it('keeps what the player typed after an expired sign-in', async (t) => {
    const { page } = await openLauncherPage(t);
    await waitForReady(page);
    await signInThroughForm(page, { ...PLAYER, email: '' }, { email: PLAYER.email });
    await page.evaluate(() => {
      window.talvoHeld = {};
      window.talvoFake.answer('LoadConfig', () => new Promise((resolve) => {
        window.talvoHeld.LoadConfig = () => resolve({ username: 'remembered@talvo.test' });
      }));
    });
    await page.evaluate(() => window.talvoFake.emit('auth:required'));
    await waitForPane(page, 'login');
    await held(page, 'LoadConfig');
    await page.fill('#loginEmail', 'typed@talvo.test');
    await release(page, 'LoadConfig');
    await page.waitForFunction(() => window.talvoFake.callsTo('LoadConfig').length >= 2);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.equal(await page.inputValue('#loginEmail'), 'typed@talvo.test');
  });
});

describe('log-out', () => {
  it('says it is signing out while Logout is pending', async (t) => {
    const { page } = await openLauncherPage(t);
    await waitForReady(page);
    await signInThroughForm(page, PLAYER);
    await page.evaluate(() => {
      window.talvoHeld = {};
      window.talvoFake.answer('Logout', () => new Promise((resolve) => {
        window.talvoHeld.Logout = resolve;
      }));
    });
    const button = page.locator('#logoutButton');
    await button.click();
    await held(page, 'Logout');
    assert.equal(await button.innerText(), 'Signing out…');
    assert.equal(await button.getAttribute('aria-busy'), 'true');
    assert.equal(await button.isDisabled(), true);
    assert.equal(await pane(page), 'dashboard');
    await release(page, 'Logout', null);
    await waitForPane(page, 'login');
    assert.equal((await button.textContent()).trim(), 'Log out'); // the pane is hidden now
    assert.equal(await button.getAttribute('aria-busy'), 'false');
  });
});

describe('focus', () => {
  const focused = (page) => page.evaluate(() => {
    const element = document.activeElement;
    return element === document.body ? 'body' : element.id || `${element.tagName.toLowerCase()}.${element.className}`;
  });

  it('lands on the view heading after sign-in, on the remembered view too, with aria-current on its entry', async (t) => {
    const { page } = await openLauncherPage(t);
    await waitForReady(page);
    await signInThroughForm(page, PLAYER);
    await page.waitForFunction(() => window.talvoFake.callsTo('RunPostLoginFlow').length === 1);
    assert.equal(await focused(page), 'homeGreetingName');
    assert.equal(await page.getAttribute('.sidebar [data-view="home"]', 'aria-current'), 'page');

    await page.click('.sidebar [data-view="news"]');
    assert.equal(await page.getAttribute('.sidebar [data-view="news"]', 'aria-current'), 'page');
    assert.equal(await page.getAttribute('.sidebar [data-view="home"]', 'aria-current'), null);
    assert.equal(await page.locator('.sidebar [aria-current]').count(), 1);

    await page.click('#logoutButton');
    await waitForPane(page, 'login');
    await page.evaluate(() => window.talvoFake.answer('LastTab', 'account'));
    await signInThroughForm(page, PLAYER);
    await page.waitForFunction(() => window.talvoFake.callsTo('RunPostLoginFlow').length === 2);
    assert.equal(await focused(page), 'h1.view-title');
    assert.equal(await page.evaluate(() => document.activeElement.closest('section.view').dataset.view), 'account');
  });

  it('lands on the first field to fill after an expired sign-in', async (t) => {
    const { page } = await openLauncherPage(t);
    await waitForReady(page);
    await signInThroughForm(page, PLAYER);
    await page.evaluate(() => window.talvoFake.emit('auth:required'));
    await waitForPane(page, 'login');
    assert.equal(await focused(page), 'loginPassword');
    assert.equal(await page.inputValue('#loginEmail'), PLAYER.email);
  });
});
