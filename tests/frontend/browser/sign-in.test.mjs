// The sign-in pane against the fake backend: the password form and the
// two-factor step.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, STAFF, loginMessage, signInPage, signInThroughForm, startBrowser, stopBrowser, visible, waitForPane,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

describe('sign-in form', () => {
  it('signs in with a trimmed address and shows the dashboard gated for the user', async (t) => {
    const { page, callsTo, errors, screenshot } = await signInPage(t);
    await page.click('#rememberLabel span:not(.check)'); // the label's text ticks the box
    await signInThroughForm(page, STAFF, { email: '  staff@talvo.test  ', password: 'staff-demo-pass' });
    assert.deepEqual(await callsTo('Login'), [['staff@talvo.test', 'staff-demo-pass', '', true]]);
    assert.equal(await page.locator('#homeGreetingName').innerText(), 'Demo Staff');
    // Staff with view-admin see the Staff group and Admin, but not Stores.
    assert.equal(await visible(page, '.sidebar [data-view="admin"]'), true);
    assert.equal(await visible(page, '.sidebar [data-view="stores"]'), false);
    assert.equal(await visible(page, '.sidebar [data-view="music"]'), true);
    assert.equal(await page.evaluate(() => [window.talvoAuthorityUserId, window.talvoUserHasPermission('view-admin')]).then((v) => v.join()), '1002,true');
    await page.waitForFunction(() => window.talvoFake.callsTo('RunPostLoginFlow').length === 1);
    assert.deepEqual(errors, []);
    await screenshot('page-dashboard');
  });

  it('hides every gated entry from a player', async (t) => {
    const { page } = await signInPage(t);
    await signInThroughForm(page, PLAYER);
    const shown = await page.$$eval('.sidebar [data-requires-permission]', (elements) => elements.filter((e) => !e.classList.contains('hide')).length);
    assert.equal(shown, 0);
    assert.equal(await visible(page, '.sidebar [data-view="account"]'), true);
  });

  const refusals = [
    ['an invalid address', 'player@', 'Enter a valid email address.'],
    ['an empty address', '   ', 'Enter a valid email address.'],
  ];
  for (const [what, email, text] of refusals) {
    it(`refuses ${what} in the page`, async (t) => {
      const { page, callsTo } = await signInPage(t);
      await page.fill('#loginEmail', email);
      await page.fill('#loginPassword', 'x');
      await page.press('#loginPassword', 'Enter');
      assert.equal(await loginMessage(page), text);
      assert.deepEqual(await callsTo('Login'), []);
    });
  }

  it('shows a refused sign-in and a failed call, and stays usable', async (t) => {
    const { page } = await signInPage(t);
    await page.fill('#loginEmail', 'player@talvo.test');
    await page.fill('#loginPassword', 'wrong');
    await page.press('#loginEmail', 'Enter');
    await page.waitForFunction(() => !document.getElementById('loginError').classList.contains('hide'));
    assert.equal(await loginMessage(page), 'Email or password is incorrect — double-check and try again.');
    assert.equal(await page.isEnabled('#loginSubmit'), true);
    await page.evaluate(() => window.talvoFake.fail('Login', ''));
    await page.click('#loginSubmit');
    await page.waitForFunction(() => document.getElementById('loginError').textContent === 'Network error — try again.');
    assert.equal(await page.locator('#loginSubmit').innerText(), 'Sign in');
  });

  it('toggles the password between hidden and shown', async (t) => {
    const { page } = await signInPage(t);
    await page.click('#passwordToggle');
    assert.equal(await page.getAttribute('#loginPassword', 'type'), 'text');
    assert.equal(await page.locator('#passwordToggle').innerText(), 'hide');
    await page.click('#passwordToggle');
    assert.equal(await page.getAttribute('#loginPassword', 'type'), 'password');
  });
});

describe('two-factor step', () => {
  const offers = [
    { what: 'only the device key', methods: { device_key: true, authenticator: false, recovery: false }, shown: ['methodDevice'] },
    { what: 'all three', methods: { device_key: true, authenticator: true, recovery: true }, shown: ['methodDevice', 'methodAuthenticator', 'methodRecovery'] },
    { what: 'the code methods when no record comes', methods: undefined, shown: ['methodAuthenticator', 'methodRecovery'] },
    { what: 'the authenticator unless refused', methods: { device_key: false, recovery: false }, shown: ['methodAuthenticator'] },
  ];
  for (const { what, methods, shown } of offers) {
    it(`offers ${what} and focuses the first`, async (t) => {
      const { page } = await signInPage(t, {
        arg: methods,
        setup: (twoFactor) => window.talvoFake.answer('Login', { success: false, needs_2fa: true, challenge: 'ch-1', two_factor_methods: twoFactor }),
      });
      await page.fill('#loginEmail', 'protected@talvo.test');
      await page.fill('#loginPassword', 'protected-demo-pass');
      await page.click('#loginSubmit');
      await page.waitForSelector('#twofaChoice:not(.hide)');
      const visibleMethods = await page.$$eval('#twofaChoice .method', (buttons) => buttons.filter((b) => !b.classList.contains('hide')).map((b) => b.id));
      assert.deepEqual(visibleMethods, shown);
      assert.equal(await page.evaluate(() => document.activeElement.id), shown[0]);
      assert.equal(await page.locator('#loginTitle').innerText(), 'Two-factor authentication');
      assert.equal(await page.locator('#loginSubmit').innerText(), 'Choose a method');
      assert.equal(await page.isDisabled('#loginSubmit'), true);
      for (const id of ['#loginCredentials', '#createAccountButton', '#browserSignIn']) assert.equal(await visible(page, id), false);
      assert.equal(await visible(page, '#backToPasswordButton'), true);
    });
  }

  it('asks for a method before anything is sent, then verifies the trimmed code', async (t) => {
    const { page, callsTo } = await signInPage(t, {
      arg: PLAYER,
      setup: (user) => {
        window.talvoFake.answer('Login', { success: false, needs_2fa: true, challenge: 'ch-2', two_factor_methods: { device_key: true, authenticator: true, recovery: true } });
        window.talvoFake.answer('VerifyTwoFA', (challenge, code) => (code === '123456'
          ? { success: true, user, two_factor_methods: {} }
          : { success: false, error: 'That authenticator or recovery code doesn\'t match — check it and try again.' }));
      },
    });
    await page.click('#rememberCheck');
    await page.fill('#loginEmail', 'protected@talvo.test');
    await page.fill('#loginPassword', 'protected-demo-pass');
    await page.click('#loginSubmit');
    await page.waitForSelector('#twofaChoice:not(.hide)');
    await page.evaluate(() => document.getElementById('loginForm').requestSubmit());
    assert.equal(await loginMessage(page), 'Choose an authenticator app or recovery code, or use your device key.');
    assert.deepEqual(await callsTo('VerifyTwoFA'), []);

    await page.click('#methodRecovery');
    assert.equal(await page.textContent('#codeLabel'), 'Recovery Code');
    assert.equal(await page.getAttribute('#loginCode', 'placeholder'), 'Enter an unused recovery code');
    await page.click('#methodAuthenticator');
    assert.equal(await page.textContent('#codeLabel'), 'Authentication Code');
    assert.equal(await page.getAttribute('#loginCode', 'inputmode'), 'numeric');
    assert.equal(await page.locator('#loginSubmit').innerText(), 'Verify code');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'loginCode');

    await page.fill('#loginCode', '000000');
    await page.press('#loginCode', 'Enter');
    await page.waitForFunction(() => document.getElementById('loginError').textContent.startsWith('That authenticator'));
    assert.equal(await page.locator('#loginSubmit').innerText(), 'Verify code');
    await page.fill('#loginCode', '  123456 ');
    await page.press('#loginCode', 'Enter');
    await waitForPane(page, 'dashboard');
    assert.deepEqual(await callsTo('VerifyTwoFA'), [['ch-2', '000000', true], ['ch-2', '123456', true]]);
  });

  it('goes back to the password form', async (t) => {
    const { page } = await signInPage(t, {
      setup: () => window.talvoFake.answer('Login', { success: false, needs_2fa: true, challenge: 'ch-3', two_factor_methods: { authenticator: true } }),
    });
    await page.fill('#loginEmail', 'protected@talvo.test');
    await page.fill('#loginPassword', 'x');
    await page.click('#loginSubmit');
    await page.click('#methodAuthenticator');
    await page.click('#backToPasswordButton');
    assert.equal(await page.locator('#loginTitle').innerText(), 'Sign in');
    assert.equal(await page.locator('#loginSubmit').innerText(), 'Sign in');
    assert.equal(await visible(page, '#loginCredentials'), true);
    for (const id of ['#twofaChoice', '#codeField', '#backToPasswordButton']) assert.equal(await visible(page, id), false);
  });
});
