// Every way of signing in, through talvo-invoke against the services emulator:
// e-mail and password with the second factor, pairing in the browser,
// registration with browser verification, the kept-token check and sign-out,
// and opening web pages. A stand-in `xdg-open` first on PATH records what the
// launcher would have opened.
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { invoke, makeHome } from '../support/launcher-tools.mjs';

const PLAYER = ['player@talvo.test', 'player-demo-pass'];
const NO_METHODS = { device_key: false, authenticator: false, recovery: false };
const SENTENCES = {
  invalid_credentials: 'Email or password is incorrect — double-check and try again.',
  invalid_code: 'That authenticator or recovery code doesn\'t match — check it and try again.',
  challenge_expired: 'The two-factor prompt timed out — please sign in again.',
  account_disabled: 'This account is disabled. Open a ticket on Discord (#support).',
  cooldown: 'Too many failed sign-ins. Wait a few minutes and try again, or appeal at talvo.test/appeal.',
};

// A home directory with a recording `xdg-open`; run() calls talvo-invoke there.
async function launcherHome(t) {
  const home = await makeHome(t);
  const bin = path.join(home, 'bin');
  const calls = path.join(home, 'opened');
  await mkdir(bin);
  await writeFile(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\0' "$#" "$@" >> '${calls}'\n`);
  await chmod(path.join(bin, 'xdg-open'), 0o755);
  const run = async (...args) => {
    const { code, lines } = await invoke(home, args, { env: { PATH: `${bin}:${process.env.PATH}` } });
    assert.equal(code, 0);
    return lines;
  };
  // Each start of the opener as its argument list; it runs detached, so wait a little.
  const opened = async (count) => {
    for (let i = 0; i < 100; i += 1) {
      const list = await readOpened(calls);
      if (list.length >= count) return list;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return readOpened(calls);
  };
  const log = () => readFile(path.join(home, 'Talvo', 'launcher.log'), 'utf8').catch(() => '');
  const config = async () => JSON.parse(await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8'));
  return { home, run, opened, log, config };
}

async function readOpened(file) {
  const text = await readFile(file, 'utf8').catch(() => '');
  const parts = text.split('\0').slice(0, -1);
  const calls = [];
  while (parts.length > 0) {
    const count = Number(parts.shift());
    calls.push(parts.splice(0, count));
  }
  return calls;
}

const results = (lines) => lines.filter((l) => l.method).map((l) => ('result' in l ? l.result : { rejected: l.error }));
const recorded = async (route) => (await emulatorControl('GET', 'requests'))
  .filter((r) => r.path.split('?')[0] === `/api/launcher${route}`);
const fault = (value) => emulatorControl('POST', 'faults', value);

describe('sign-in through talvo-invoke', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('signs in with e-mail and password, keeps the token, and signs out', async (t) => {
    const l = await launcherHome(t);
    const [login, check, logout, after] = results(await l.run(
      'Login', JSON.stringify([...PLAYER, '', true]), 'RevalidateStoredToken', 'Logout', 'RevalidateStoredToken'));
    assert.equal(login.success, true);
    assert.deepEqual(login.two_factor_methods, NO_METHODS);
    assert.equal(login.user.email, 'player@talvo.test');
    assert.equal(check.user.id, 1001);
    assert.equal(logout, null);
    assert.deepEqual(after, { success: false, error: 'no stored token', two_factor_methods: NO_METHODS });

    const [sent] = await recorded('/login');
    assert.deepEqual(JSON.parse(sent.body), { email: PLAYER[0], password: PLAYER[1] }, 'no empty verify_session');
    assert.equal(sent.headers.authorization, undefined);
    const [me] = await recorded('/me');
    assert.match(me.headers.authorization, /^Bearer tlv_/);
    const sessions = await emulatorControl('GET', 'identity/sessions');
    assert.deepEqual(sessions.map((s) => s.revoked), [true], 'logout revoked the token at the services');
    assert.equal((await l.config()).username, 'player@talvo.test');
    const log = await l.log();
    assert.ok(!log.includes(PLAYER[1]) && !log.includes('tlv_'), 'no password or token in the log');
  });

  it('turns exactly the services\' codes into sentences', async (t) => {
    const l = await launcherHome(t);
    await fault([
      { path: '/api/launcher/login', status: 429, body: { error: 'cooldown' } },
      { path: '/api/launcher/login', status: 429, body: { error: 'Cooldown' } },
      { path: '/api/launcher/login', status: 200, body: { needs_2fa: false } },
      { path: '/api/launcher/login', status: 200, body: { message: 'Try later.' } },
    ]);
    const args = (email, password) => JSON.stringify([email, password, '', true]);
    const answers = results(await l.run(
      'Login', args(...PLAYER), 'Login', args(...PLAYER), 'Login', args(...PLAYER), 'Login', args(...PLAYER),
      'Login', args(PLAYER[0], 'wrong-password'), 'Login', args('disabled@talvo.test', 'disabled-demo-pass'),
      'RevalidateStoredToken'));
    assert.deepEqual(answers.map((a) => a.error), [
      SENTENCES.cooldown, 'Cooldown', 'Sign-in failed — no token returned.', 'Try later.',
      SENTENCES.invalid_credentials, SENTENCES.account_disabled, 'no stored token',
    ]);
    assert.ok(answers.every((a) => a.success === false));
  });

  it('asks for a second factor, stores nothing, and takes a trimmed code', async (t) => {
    const l = await launcherHome(t);
    const [prompt, none] = results(await l.run(
      'Login', '["protected@talvo.test","protected-demo-pass","",false]', 'RevalidateStoredToken'));
    assert.deepEqual(Object.keys(prompt).sort(), ['challenge', 'needs_2fa', 'success', 'two_factor_methods']);
    assert.deepEqual(prompt.two_factor_methods, { device_key: true, authenticator: true, recovery: true });
    assert.equal(none.error, 'no stored token');

    const [wrong] = results(await l.run('VerifyTwoFA', JSON.stringify([prompt.challenge, '000000', true])));
    assert.equal(wrong.error, SENTENCES.invalid_code);
    const { code } = await emulatorControl('POST', 'identity/totp', { email: 'protected@talvo.test' });
    const [verified, check] = results(await l.run(
      'VerifyTwoFA', JSON.stringify([prompt.challenge, ` \t${code} \n`, true]), 'RevalidateStoredToken'));
    assert.equal(verified.success, true, verified.error);
    assert.equal(check.user.email, 'protected@talvo.test');
    const sent = (await recorded('/2fa')).map((r) => JSON.parse(r.body));
    assert.deepEqual(sent[1], { challenge: prompt.challenge, code }, 'the digits alone were sent');
    const config = await l.config();
    assert.equal(config.remember_me, true);

    const [stale] = results(await l.run('VerifyTwoFA', JSON.stringify([prompt.challenge, code, true])));
    assert.equal(stale.error, SENTENCES.challenge_expired);
  });

  it('stores nothing when an answer asks for a second factor even with a token', async (t) => {
    const l = await launcherHome(t);
    await fault({ path: '/api/launcher/login', status: 200, body: { needs_2fa: true, token: `tlv_${'f'.repeat(64)}`, challenge: 'c-1' } });
    const [prompt, none] = results(await l.run('Login', JSON.stringify([...PLAYER, '', true]), 'RevalidateStoredToken'));
    assert.equal(prompt.needs_2fa, true);
    assert.equal(prompt.challenge, 'c-1');
    assert.equal(prompt.user, undefined);
    assert.equal(none.error, 'no stored token');
  });

  it('pairs in the browser: pending, approved with remember-me forced on', async (t) => {
    const l = await launcherHome(t);
    const [start] = results(await l.run('StartBrowserPair', '[""]'));
    assert.match(start.device_code, /^[0-9a-f]{64}$/);
    assert.match(start.verification_code, /^[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{4}-[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{4}$/);
    assert.equal(start.expires_in, 600);
    assert.equal(start.approve_url, `https://talvo.test/launcher/pair?c=${start.device_code}`);
    assert.deepEqual(await l.opened(1), [[start.approve_url]], 'xdg-open got the URL as its only argument');
    const [sent] = await recorded('/pair/initiate');
    assert.deepEqual(JSON.parse(sent.body), {
      device_code: start.device_code, verification_code: start.verification_code,
    });

    const poll = JSON.stringify([start.device_code]);
    const [pending] = results(await l.run('PollBrowserPair', poll));
    assert.equal(pending.error, 'pending');
    await emulatorControl('POST', 'identity/pair/approve', {
      verification_code: start.verification_code, email: 'staff@talvo.test',
    });
    const [, approved, check] = results(await l.run(
      'Login', JSON.stringify([...PLAYER, '', false]), 'PollBrowserPair', poll, 'RevalidateStoredToken'));
    assert.equal(approved.success, true, approved.error);
    assert.equal(approved.user.email, 'staff@talvo.test');
    assert.equal(check.user.email, 'staff@talvo.test');
    const config = await l.config();
    assert.equal(config.remember_me, true);
    assert.equal(config.username, 'staff@talvo.test');
  });

  it('ends a pairing that is denied, expired, missing or strange', async (t) => {
    const l = await launcherHome(t);
    const [denied, expired] = results(await l.run('StartBrowserPair', '[""]', 'StartBrowserPair', '[""]'));
    await emulatorControl('POST', 'identity/pair/deny', { device_code: denied.device_code });
    await emulatorControl('POST', 'identity/clock', { advance_seconds: 601 });
    await fault({ path: '/api/launcher/pair/check', status: 200, body: { status: 'Approved' } });
    const answers = results(await l.run(
      'PollBrowserPair', JSON.stringify([denied.device_code]), 'PollBrowserPair', JSON.stringify([expired.device_code]),
      'PollBrowserPair', '[""]', 'PollBrowserPair', JSON.stringify([denied.device_code])));
    assert.deepEqual(answers.map((a) => a.error), [
      'Unexpected pairing status: Approved',
      'That sign-in attempt expired — please try again.',
      'missing device code',
      'The sign-in was denied in the browser.',
    ]);
  });

  it('completes a second-factor prompt by approval in the browser (device key)', async (t) => {
    const l = await launcherHome(t);
    const [prompt, start] = results(await l.run(
      'Login', '["protected@talvo.test","protected-demo-pass","",true]'));
    assert.equal(start, undefined);
    const [pair] = results(await l.run('StartBrowserPair', JSON.stringify([prompt.challenge])));
    const [sent] = await recorded('/pair/initiate');
    assert.equal(JSON.parse(sent.body).challenge, prompt.challenge);
    await emulatorControl('POST', 'identity/pair/approve', { device_code: pair.device_code });
    const [approved] = results(await l.run('PollBrowserPair', JSON.stringify([pair.device_code])));
    assert.equal(approved.user.email, 'protected@talvo.test');
  });

  it('reports a pairing the services refuse to start', async (t) => {
    const l = await launcherHome(t);
    await fault({ path: '/api/launcher/pair/initiate', status: 503, body: { error: 'pairing is down' } });
    const [line] = await l.run('StartBrowserPair', '[""]');
    assert.deepEqual(line, { method: 'StartBrowserPair', error: 'pair initiate: pairing is down' });
    assert.deepEqual(await l.opened(0), [], 'no browser for a pairing that never started');
  });

  it('clears a kept token that cannot be checked, and says why', async (t) => {
    const l = await launcherHome(t);
    await fault([{ path: '/api/launcher/me', status: 401, body: { error: 'unauthorized' } }]);
    const lines = await l.run('Login', JSON.stringify([...PLAYER, '', true]), 'RevalidateStoredToken',
      'RevalidateStoredToken');
    const [, refused, gone] = results(lines);
    assert.match(refused.error, /^Your eight-hour launcher authorization expired\./);
    assert.deepEqual(lines.filter((l) => l.event), [{ event: 'auth:required', payload: null }]);
    assert.equal(gone.error, 'no stored token');

    await fault({ path: '/api/launcher/me', drop: 'before-headers', times: 0 });
    const [, offline, next] = results(await l.run('Login', JSON.stringify([...PLAYER, '', true]),
      'RevalidateStoredToken', 'RevalidateStoredToken'));
    assert.equal(offline.success, false);
    assert.ok(offline.error.length > 0 && !offline.error.includes('\n'), offline.error);
    assert.equal(next.error, 'no stored token', 'offline, the token is cleared too');
  });

  it('logs out without a token: no request, the verification session still cleared and saved', async (t) => {
    const l = await launcherHome(t);
    await mkdir(path.join(l.home, 'Talvo'));
    await writeFile(path.join(l.home, 'Talvo', 'config.json'), JSON.stringify({ verify_session: 'old-session' }));
    const [out] = results(await l.run('Logout'));
    assert.equal(out, null);
    assert.deepEqual(await recorded('/logout'), []);
    assert.equal((await l.config()).verify_session, undefined);
  });

  it('registers after browser verification', async (t) => {
    const l = await launcherHome(t);
    const [started, waiting] = results(await l.run('VerifyStart', 'VerifyPoll', '["nothing"]'));
    assert.deepEqual(Object.keys(started).sort(), ['session', 'ttl', 'verify_url']);
    assert.equal(waiting.rejected, 'unknown verification session');
    assert.deepEqual(await l.opened(1), [[started.verify_url]]);
    const session = JSON.stringify([started.session]);
    assert.deepEqual(results(await l.run('VerifyPoll', session)), ['pending']);
    await emulatorControl('POST', 'identity/verify/solve', { session: started.session });

    const account = ['New Player', 'new@talvo.test', 'NewPlayer', 'new-player-pass'];
    const [verified, created, check, login] = results(await l.run(
      'VerifyPoll', session, 'Register', JSON.stringify([...account, started.session]), 'RevalidateStoredToken',
      'Login', JSON.stringify(['new@talvo.test', 'new-player-pass', started.session, true])));
    assert.equal(verified, 'verified');
    assert.equal(created.success, true, created.error);
    assert.equal(created.user.game_username, 'NewPlayer');
    assert.equal(check.user.email, 'new@talvo.test');
    assert.equal(login.success, true, login.error);
    const [sent] = await recorded('/register');
    assert.deepEqual(JSON.parse(sent.body), {
      name: 'New Player', email: 'new@talvo.test', game_username: 'NewPlayer', password: 'new-player-pass',
      verify_session: started.session,
    });
    assert.equal(JSON.parse((await recorded('/login'))[0].body).verify_session, started.session);

    const [refused] = results(await l.run('Register', JSON.stringify([...account, ''])));
    assert.deepEqual(refused, { success: false, error: 'verification_required', two_factor_methods: NO_METHODS });
  });

  it('opens web pages: refuses non-web URLs, signs in through the services when it can', async (t) => {
    const l = await launcherHome(t);
    const refused = await l.run('OpenExternal', '["file:///etc/passwd"]', 'OpenExternal', '["javascript:alert(1)"]',
      'OpenExternal', '["/account"]', 'OpenExternal', '[""]', 'OpenWithHandoff', '["/account"]');
    assert.deepEqual(refused.map((r) => r.error ?? r.result), [
      'refusing non-web URL', 'refusing non-web URL', 'refusing non-web URL', null, null,
    ]);
    assert.deepEqual(await recorded('/sso/mint'), [], 'signed out: no mint request');
    assert.deepEqual(await l.opened(1), [['https://talvo.test/account']]);

    await fault({ path: '/api/launcher/sso/mint', status: 500, body: { error: 'mint broke' } });
    await l.run('Login', JSON.stringify([...PLAYER, '', true]), 'OpenWithHandoff', '["/support"]',
      'OpenWithHandoff', '["/account"]');
    // The opener runs detached, so the two starts may record in either order.
    const opened = (await l.opened(3)).slice(1).map((args) => args.join(' ')).sort();
    assert.equal(opened.length, 2);
    assert.match(opened[0], /^https:\/\/talvo\.test\/sso\?code=[0-9a-f]{32}&next=%2Faccount$/);
    assert.equal(opened[1], 'https://talvo.test/support', 'a failed mint opens the fallback');
    assert.match(await l.log(), / sso-mint failed, opening fallback: mint broke\n/);
    const mint = await recorded('/sso/mint');
    assert.deepEqual(mint.map((r) => JSON.parse(r.body)), [{ target: '/support' }, { target: '/account' }]);
    assert.match(mint[0].headers.authorization, /^Bearer tlv_/);
  });
});
