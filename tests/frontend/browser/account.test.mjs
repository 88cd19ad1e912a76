// The account view and its two-factor dialog against the fake backend: the
// details and sessions, revoking one session and all of them, the password
// change, enrolment up to the recovery codes, and the services' QR code kept
// an image whatever it holds.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  PLAYER, openDashboard, startBrowser, stopBrowser, waitForPane,
} from '../support/browser.mjs';

before(startBrowser);
after(stopBrowser);

const HANDLE = 'b'.repeat(40);
const HOSTILE = '<img src=x data-evil="1">';

// Opens the dashboard with `setup` scripting the fake, then the account view
// once its sessions are drawn. Confirmation prompts are accepted unless
// `confirm` is false.
async function openAccount(t, { setup, arg, confirm = true } = {}) {
  const opened = await openDashboard(t, PLAYER, { setup, arg });
  const { page } = opened;
  opened.prompts = [];
  page.on('dialog', (dialog) => {
    opened.prompts.push(dialog.message());
    return confirm ? dialog.accept() : dialog.dismiss();
  });
  await page.click('.sidebar [data-view="account"]');
  await page.waitForSelector('#accountSessions > li, #accountSessionsEmpty:not(.hide), #accountSessionsFailed:not(.hide)');
  return opened;
}

function sessionRows(page) {
  return page.$$eval('#accountSessions > li', (items) => items.map((item) => ({
    title: item.querySelector('.account-session-title').textContent,
    details: item.querySelector('.account-session-details').textContent,
    action: item.querySelector('button, .account-session-current').textContent,
  })));
}

function textOf(page, id) {
  return page.evaluate((element) => document.getElementById(element).textContent, id);
}

function waitForText(page, id, text) {
  return page.waitForFunction(([element, expected]) => document.getElementById(element)?.textContent === expected, [id, text]);
}

describe('account details and sessions', () => {
  it('shows the account and its sessions, this launcher first, with outside text kept text', async (t) => {
    const { page, callsTo, errors } = await openAccount(t, {
      arg: { hostile: HOSTILE, handle: HANDLE },
      setup: ({ hostile, handle }) => {
        const ago = (seconds) => new Date(Date.now() - seconds * 1000).toISOString();
        window.talvoFake.answer('GetAccount', {
          name: hostile, email: 'player@talvo.test', game_username: 'demoplayer', two_factor_enabled: true,
          created_at: '2025-03-14T09:30:00Z', active_tokens: 3, discord: { id: '1', username: 'talvofan', avatar: '', linked_at: null },
        });
        window.talvoFake.answer('GetAccountSessions', () => ({
          browser_sessions: [
            { handle, browser: hostile, platform: null, ip_address: '10.0.0.2', last_active_at: ago(90) },
            { handle: 'c'.repeat(40), browser: null, platform: 'Windows', ip_address: null, last_active_at: 'not a time' },
          ],
          launcher_sessions: [
            { handle: 'p'.repeat(40), name: 'launcher-pair-7', current: false, ip_address: '10.0.0.3', last_used_at: ago(25 * 3600), created_at: ago(30 * 86400), expires_at: null },
            { handle: 'l'.repeat(40), name: 'launcher-password-1', current: true, ip_address: '127.0.0.1', last_used_at: ago(3 * 86400), created_at: ago(3 * 86400), expires_at: null },
            { handle: 'r'.repeat(40), name: 'launcher-refresh-2', current: false, ip_address: null, last_used_at: null, created_at: ago(2 * 3600), expires_at: null },
          ],
        }));
      },
    });
    assert.equal(await textOf(page, 'accountName'), HOSTILE);
    assert.equal(await textOf(page, 'accountEmail'), 'player@talvo.test');
    assert.equal(await textOf(page, 'accountSince'), '2025-03-14');
    assert.equal(await textOf(page, 'accountTwofaStatus'), 'Enabled');
    assert.equal(await textOf(page, 'accountTwofaHint'), 'Your 2FA is active.');
    assert.equal(await textOf(page, 'accountDiscord'), '@talvofan');
    assert.equal(await textOf(page, 'accountDiscordLink'), 'Manage on web');
    assert.equal(await page.isVisible('#accountTwofaEnable'), false);
    assert.equal(await page.isVisible('#accountTwofaCodes'), true);
    assert.deepEqual(await sessionRows(page), [
      { title: 'This launcher', details: '127.0.0.1 · active now', action: 'Current' },
      { title: `Web dashboard · ${HOSTILE} · Unknown OS`, details: '10.0.0.2 · Last active 1 minute ago', action: 'Revoke' },
      { title: 'Talvo launcher · Refreshed sign-in', details: 'Created 2 hours ago', action: 'Revoke' },
      { title: 'Talvo launcher · Browser sign-in', details: '10.0.0.3 · Last used 1 day ago', action: 'Revoke' },
      { title: 'Web dashboard · Unknown browser · Windows', details: 'Last active unknown time', action: 'Revoke' },
    ]);
    assert.equal(await page.locator('[data-evil]').count(), 0, 'outside text became markup');
    // The profile's pages open on the web site through the signed-in hand-off.
    await page.click('text=Request change');
    await page.click('#accountDiscordLink');
    await page.waitForFunction(() => window.talvoFake.callsTo('OpenWithHandoff').length === 2);
    assert.deepEqual(await callsTo('OpenWithHandoff'), [['/user/profile#username'], ['/user/profile#discord']]);

    // The view loads afresh on every visit.
    await page.click('.sidebar [data-view="home"]');
    await page.click('.sidebar [data-view="account"]');
    await page.waitForFunction(() => window.talvoFake.callsTo('GetAccountSessions').length === 2);
    assert.equal((await callsTo('GetAccount')).length, 2);
    assert.deepEqual(errors, []);
  });

  it('says so when there are no sessions, or they could not be loaded, and retries', async (t) => {
    const { page, callsTo } = await openAccount(t, {
      setup: () => window.talvoFake.fail('GetAccountSessions', 'HTTP 500'),
    });
    assert.equal(await page.isVisible('#accountSessionsFailed'), true);
    assert.equal(await textOf(page, 'accountTwofaStatus'), 'Disabled');
    assert.equal(await textOf(page, 'accountTwofaHint'), 'Enroll first to see codes');
    await page.evaluate(() => window.talvoFake.answer('GetAccountSessions', { browser_sessions: [], launcher_sessions: [] }));
    await page.click('#accountSessionsRetry');
    await page.waitForSelector('#accountSessionsEmpty:not(.hide)');
    assert.equal(await page.isVisible('#accountSessionsFailed'), false);
    assert.equal((await callsTo('GetAccountSessions')).length, 2);
  });
});

describe('revoking sessions', () => {
  it('revokes one session by its kind and handle after asking, and reloads the list', async (t) => {
    const opened = await openAccount(t, {
      setup: () => {
        const revoked = new Set();
        const fresh = window.talvoFake;
        const base = {
          launcher_sessions: [{ handle: 'l'.repeat(40), name: 'x', current: true, last_used_at: new Date().toISOString() }],
          browser_sessions: [{ handle: 'b'.repeat(40), browser: 'Firefox', platform: 'Linux', last_active_at: new Date().toISOString() }],
        };
        fresh.answer('RevokeAccountSession', (kind, handle) => {
          revoked.add(handle);
        });
        fresh.answer('GetAccountSessions', () => ({
          ...base, browser_sessions: base.browser_sessions.filter((s) => !revoked.has(s.handle)),
        }));
      },
    });
    const { page, callsTo, prompts } = opened;
    await page.click('#accountSessions button:has-text("Revoke")');
    await page.waitForFunction(() => document.querySelectorAll('#accountSessions > li').length === 1);
    assert.deepEqual(prompts, ['Revoke Web dashboard · Firefox · Linux? That device will need to sign in again.']);
    assert.deepEqual(await callsTo('RevokeAccountSession'), [['browser', HANDLE]]);
    assert.equal((await callsTo('GetAccountSessions')).length, 2);
  });

  it('shows a failed revocation, and sends nothing when the question is declined', async (t) => {
    const failing = await openAccount(t, { setup: () => window.talvoFake.fail('RevokeAccountSession', 'HTTP 404') });
    await failing.page.click('#accountSessions button:has-text("Revoke")');
    await waitForText(failing.page, 'accountSessionsMessage', 'Revoke failed: HTTP 404');

    const declined = await openAccount(t, { confirm: false });
    await declined.page.click('#accountSessions button:has-text("Revoke")');
    assert.equal(declined.prompts.length, 1);
    assert.deepEqual(await declined.callsTo('RevokeAccountSession'), []);
  });

  it('"Revoke all" signs out everywhere and returns to the sign-in pane; a failure keeps the dashboard', async (t) => {
    const failing = await openAccount(t, { setup: () => window.talvoFake.fail('LogoutAll', 'HTTP 503') });
    await failing.page.click('#accountRevokeAll');
    await waitForText(failing.page, 'accountSessionsMessage', 'Revoke failed: HTTP 503');
    assert.equal(await failing.page.evaluate(() => document.body.dataset.pane), 'dashboard');

    const { page, callsTo, prompts } = await openAccount(t);
    await page.click('#accountRevokeAll');
    await waitForPane(page, 'login');
    assert.deepEqual(prompts, ['Revoke every currently active launcher token and web browser session, including this launcher?']);
    assert.equal((await callsTo('LogoutAll')).length, 1);
    assert.equal(await page.isVisible('#loginPassword'), true);
    // Signed in again, the view loads afresh and the gating follows the new user.
    const before = (await callsTo('GetAccount')).length;
    await page.fill('#loginEmail', PLAYER.email);
    await page.fill('#loginPassword', 'secret-pass');
    await page.click('#loginSubmit');
    await waitForPane(page, 'dashboard');
    await page.click('.sidebar [data-view="account"]');
    await page.waitForFunction((count) => window.talvoFake.callsTo('GetAccount').length > count, before);
  });
});

describe('password change', () => {
  const CASES = [
    { what: 'mismatch', next: 'a-long-password-1', confirm: 'a-long-password-2', shown: 'New passwords do not match.', sent: false },
    { what: '11 characters', next: 'short-pass1', confirm: 'short-pass1', shown: 'New password must be at least 12 characters.', sent: false },
    {
      what: 'refused by the services', next: 'a-long-password-1', confirm: 'a-long-password-1', fail: 'Email or password is incorrect — double-check and try again.',
      shown: 'Password change failed: Email or password is incorrect — double-check and try again.', sent: true,
    },
    { what: 'accepted', next: 'a-long-password-1', confirm: 'a-long-password-1', shown: 'Password updated.', sent: true, cleared: true },
  ];
  it('checks the new password in the page and shows the answer or the error', async (t) => {
    for (const c of CASES) {
      const { page, callsTo } = await openAccount(t, {
        arg: c.fail || null,
        setup: (fail) => {
          if (fail) window.talvoFake.fail('ChangePassword', fail);
        },
      });
      await page.fill('#accountCurrentPassword', 'old-password');
      await page.fill('#accountNewPassword', c.next);
      await page.fill('#accountConfirmPassword', c.confirm);
      await page.click('#accountPasswordSubmit');
      await waitForText(page, 'accountPasswordMessage', c.shown);
      assert.deepEqual(await callsTo('ChangePassword'), c.sent ? [['old-password', c.next, c.confirm]] : [], c.what);
      const values = await page.$$eval('#accountPasswordForm input', (inputs) => inputs.map((input) => input.value));
      assert.equal(values.every((value) => value === ''), Boolean(c.cleared), c.what);
    }
  });
});

describe('two-factor dialog', () => {
  it('shows the services\' QR code only as an image, even one that carries script', async (t) => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><script>window.pwned = 1;</script>'
      + '<foreignObject width="2" height="2"><img xmlns="http://www.w3.org/1999/xhtml" src="x" data-evil="1"/></foreignObject>'
      + '<rect width="1" height="1"/><text>é</text></svg>';
    const { page, errors } = await openAccount(t, {
      arg: svg,
      setup: (markup) => window.talvoFake.answer('TwoFactorQRCode', { svg: markup, other: 'ignored' }),
    });
    await page.click('#accountTwofaEnable');
    await page.waitForSelector('#twofaQR img');
    await page.waitForFunction(() => document.querySelector('#twofaQR img').complete);
    const shown = await page.evaluate(() => {
      const qr = document.getElementById('twofaQR');
      const image = qr.querySelector('img');
      const [prefix, data] = image.src.split(',');
      const bytes = Uint8Array.from(atob(data), (ch) => ch.charCodeAt(0));
      return {
        children: [...qr.children].map((element) => element.tagName),
        prefix,
        decoded: new TextDecoder().decode(bytes),
        loaded: image.naturalWidth > 0,
        alt: image.alt,
        pwned: window.pwned,
        evil: document.querySelectorAll('[data-evil], script:not([src]):not([type="importmap"])').length,
        secret: document.getElementById('twofaSecret').textContent,
      };
    });
    assert.deepEqual(shown, {
      children: ['IMG'], prefix: 'data:image/svg+xml;base64', decoded: svg, loaded: true, alt: 'QR code for your authenticator app',
      pwned: undefined, evil: 0, secret: 'JBSWY3DPEHPK3PXP',
    });
    assert.deepEqual(errors, []); // the policy lets the page show it
  });

  it('enrols: a wrong code is refused, the right one shows the recovery codes once, Done reloads', async (t) => {
    const { page, callsTo } = await openAccount(t, {
      setup: () => {
        window.talvoFake.answer('TwoFactorConfirm', (code) => {
          if (code !== '123456') throw new Error('That code has expired.');
          return ['AAAA-1111', 'BBBB-2222'];
        });
      },
    });
    await page.click('#accountTwofaEnable');
    await page.waitForSelector('#twofaQR img');
    assert.equal(await textOf(page, 'twofaModalTitle'), 'Enable two-factor authentication');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'twofaConfirmCode');
    await page.fill('#twofaConfirmCode', '12345');
    await page.click('#twofaConfirm');
    await waitForText(page, 'twofaModalError', 'Enter the 6-digit code from your authenticator.');
    assert.deepEqual(await callsTo('TwoFactorConfirm'), []);
    await page.fill('#twofaConfirmCode', '999999');
    await page.keyboard.press('Enter');
    await waitForText(page, 'twofaModalError', 'That code has expired.');
    await page.fill('#twofaConfirmCode', '123456');
    await page.click('#twofaConfirm');
    await waitForText(page, 'twofaModalTitle', '2FA enabled — save these recovery codes');
    // Tab stays inside the dialog, both ways round.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'twofaCopyCodes');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'twofaDone');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'twofaCopyCodes');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'twofaDone');
    assert.deepEqual(await page.$$eval('#twofaCodes li', (items) => items.map((item) => item.textContent)), ['AAAA-1111', 'BBBB-2222']);
    assert.equal(await page.isVisible('#twofaModalError'), false);
    assert.deepEqual(await callsTo('TwoFactorEnable'), [[]]);
    assert.deepEqual(await callsTo('TwoFactorConfirm'), [['999999'], ['123456']]);

    const loads = (await callsTo('GetAccount')).length;
    await page.evaluate(() => window.talvoFake.answer('GetAccount', { name: 'Demo Player', email: 'player@talvo.test', two_factor_enabled: true }));
    await page.click('#twofaDone');
    await waitForText(page, 'accountTwofaStatus', 'Enabled');
    assert.equal(await page.isVisible('#twofaModal'), false);
    assert.equal((await callsTo('GetAccount')).length, loads + 1);
    // Opened again, nothing of the last enrolment is left.
    await page.evaluate(() => window.talvoFake.answer('GetAccount', { name: 'Demo Player', two_factor_enabled: false }));
    await page.click('.sidebar [data-view="account"]');
    await page.waitForSelector('#accountTwofaEnable:not(.hide)');
    await page.click('#accountTwofaEnable');
    await page.waitForSelector('#twofaQR img');
    assert.equal(await page.inputValue('#twofaConfirmCode'), '');
    assert.equal(await page.locator('#twofaCodes li').count(), 0);
  });

  it('shows why enrolment could not start, and closes on Cancel, Escape and the backdrop', async (t) => {
    const { page } = await openAccount(t, {
      setup: () => {
        window.talvoFake.answer('TwoFactorQRCode', { svg: '' });
        window.talvoFake.fail('TwoFactorEnable', '');
      },
    });
    await page.click('#accountTwofaEnable');
    await waitForText(page, 'twofaModalError', 'Failed to start enrollment.');
    await page.click('#twofaCancel');
    assert.equal(await page.isVisible('#twofaModal'), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'accountTwofaEnable');

    await page.evaluate(() => window.talvoFake.answer('TwoFactorEnable', {}));
    await page.click('#accountTwofaEnable');
    await waitForText(page, 'twofaQR', 'Could not render QR');
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#twofaModal'), false);
    await page.click('#accountTwofaEnable');
    await page.mouse.click(5, 300); // the backdrop, beside the dialog
    assert.equal(await page.isVisible('#twofaModal'), false);
  });

  it('disables with the password, and shows the stored recovery codes', async (t) => {
    const { page, callsTo } = await openAccount(t, {
      setup: () => {
        window.talvoFake.answer('GetAccount', { name: 'Demo Player', two_factor_enabled: true });
        let tries = 0;
        window.talvoFake.answer('TwoFactorDisable', () => {
          tries += 1;
          if (tries === 1) throw new Error('');
        });
        window.talvoFake.answer('TwoFactorRecoveryCodes', ['ZZZZ-0000']);
      },
    });
    await page.click('#accountTwofaCodes');
    await waitForText(page, 'twofaModalTitle', 'Recovery codes');
    assert.deepEqual(await page.$$eval('#twofaCodes li', (items) => items.map((item) => item.textContent)), ['ZZZZ-0000']);
    await page.click('#twofaDone');

    await page.evaluate(() => window.talvoFake.fail('TwoFactorRecoveryCodes', 'HTTP 403'));
    await page.click('#accountTwofaCodes');
    await waitForText(page, 'accountTwofaMessage', 'Could not load recovery codes: HTTP 403');
    assert.equal(await page.isVisible('#twofaModal'), false);

    await page.click('#accountTwofaDisable');
    assert.equal(await textOf(page, 'twofaModalTitle'), 'Disable two-factor authentication');
    await page.click('#twofaDisable');
    await waitForText(page, 'twofaModalError', 'Enter your current password.');
    await page.fill('#twofaPassword', 'my-password');
    await page.click('#twofaDisable');
    await waitForText(page, 'twofaModalError', 'Disable failed.');
    const loads = (await callsTo('GetAccount')).length;
    await page.click('#twofaDisable');
    await page.waitForSelector('#twofaModal', { state: 'hidden' });
    await page.waitForFunction((count) => window.talvoFake.callsTo('GetAccount').length > count, loads);
    assert.deepEqual(await callsTo('TwoFactorDisable'), [['my-password'], ['my-password']]);
  });
});
