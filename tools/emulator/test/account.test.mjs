import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, requestJson, startEmulator } from '../testkit/harness.mjs';
import { totp } from '../lib/totp.mjs';

const API = '/api/launcher';

describe('account, two-factor and device routes', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  const call = (method, path, token, body) => requestJson(emu, {
    method, path: API + path, body, headers: token ? { authorization: `Bearer ${token}` } : {},
  });
  const signIn = async (email, password) => (await call('POST', '/login', null, { email, password })).json.token;

  it('lists sessions by handle; a revoked launcher session answers 401, the others stay', async () => {
    const first = await signIn('player@talvo.test', 'player-demo-pass');
    const second = await signIn('player@talvo.test', 'player-demo-pass');
    const { json } = await call('GET', '/account/sessions', first);
    assert.equal(json.launcher_sessions.length, 2);
    assert.deepEqual(json.launcher_sessions.map((s) => s.current).sort(), [false, true]);
    assert.equal(json.browser_sessions.length, 1);
    for (const s of [...json.launcher_sessions, ...json.browser_sessions]) {
      assert.ok(s.handle.length >= 32 && s.handle.length <= 128, s.handle);
      assert.ok(!JSON.stringify(s).includes(first) && !JSON.stringify(s).includes(second), 'no token in a session');
    }
    const other = json.launcher_sessions.find((s) => !s.current);
    assert.equal((await call('POST', '/account/sessions/revoke', first, { kind: 'launcher', handle: other.handle })).status, 200);
    assert.equal((await call('GET', '/me', second)).status, 401);
    assert.equal((await call('GET', '/me', first)).status, 200);
    const browser = json.browser_sessions[0].handle;
    assert.equal((await call('POST', '/account/sessions/revoke', first, { kind: 'browser', handle: browser })).status, 200);
    const after = (await call('GET', '/account/sessions', first)).json;
    assert.deepEqual([after.browser_sessions.length, after.launcher_sessions.length], [0, 1]);
    assert.deepEqual((await call('POST', '/account/sessions/revoke', first, { kind: 'browser', handle: browser })).json,
      { error: 'session not found' });
    const account = (await call('GET', '/account', first)).json;
    assert.deepEqual([account.email, account.active_tokens, account.two_factor_enabled, account.last_ip],
      ['player@talvo.test', 1, false, null]);
  });

  it('enrols an authenticator with the emulator TOTP; the next sign-in needs the second factor', async () => {
    const token = await signIn('player@talvo.test', 'player-demo-pass');
    assert.equal((await call('GET', '/2fa/secret', token)).status, 409, 'no secret before enable');
    assert.equal((await call('POST', '/2fa/enable', token, {})).json.ok, true);
    const { json: { secret } } = await call('GET', '/2fa/secret', token);
    assert.match(secret, /^[A-Z2-7]{32}$/);
    assert.match((await call('GET', '/2fa/qr-code', token)).json.svg, /^<svg /);
    const wrong = totp(secret, Date.now()).replace(/[0-9]/g, (d) => String((Number(d) + 5) % 10));
    assert.deepEqual((await call('POST', '/2fa/confirm', token, { code: wrong })).json, { ok: false, error: 'invalid_code' });
    const confirmed = (await call('POST', '/2fa/confirm', token, { code: totp(secret, Date.now()) })).json;
    assert.equal(confirmed.ok, true);
    assert.equal(confirmed.recovery_codes.length, 8);
    assert.deepEqual((await call('GET', '/2fa/recovery-codes', token)).json.codes, confirmed.recovery_codes);
    const again = await call('POST', '/login', null, { email: 'player@talvo.test', password: 'player-demo-pass' });
    assert.equal(again.json.needs_2fa, true);

    assert.equal((await call('POST', '/2fa/disable', token, { password: 'wrong' })).status, 422);
    assert.equal((await call('POST', '/2fa/disable', token, { password: 'player-demo-pass' })).status, 200);
    assert.ok((await signIn('player@talvo.test', 'player-demo-pass')).startsWith('tlv_'));
  });

  it('changes the password and signs out everywhere', async () => {
    const token = await signIn('player@talvo.test', 'player-demo-pass');
    const change = (current, next, confirmation) => call('POST', '/account/change-password', token,
      { current_password: current, new_password: next, new_password_confirmation: confirmation });
    assert.deepEqual([(await change('nope', 'x'.repeat(9), 'x'.repeat(9))).status], [422]);
    assert.equal((await change('player-demo-pass', 'abcdefgh1', 'abcdefgh2')).json.ok, false);
    assert.deepEqual((await change('player-demo-pass', 'abcdefgh1', 'abcdefgh1')).json, { ok: true, message: 'Password changed.' });
    const other = await signIn('player@talvo.test', 'abcdefgh1');
    assert.equal((await call('POST', '/account/logout-all', token, {})).status, 200);
    assert.equal((await call('GET', '/me', token)).status, 401);
    assert.equal((await call('GET', '/me', other)).status, 401);
  });

  it('answers a device report with a hash per installation, and records it', async () => {
    const report = {
      install_uuid: 'u-1', os: 'linux/amd64', timezone: 'UTC', cpu_model: '2 cores', cpu_cores: 2, ram_bytes: 0,
      launcher_version: '3.10',
    };
    const first = await call('POST', '/observe', null, report);
    assert.match(first.json.device_hash, /^dev_[0-9a-f]{40}$/);
    assert.deepEqual((await call('POST', '/observe', null, report)).json, first.json);
    assert.notEqual((await call('POST', '/observe', null, { ...report, install_uuid: 'u-2' })).json.device_hash,
      first.json.device_hash);
    assert.equal((await call('POST', '/observe', null, { ...report, cpu_cores: '2' })).status, 400);
    const recorded = (await control(emu, 'GET', 'requests')).json.filter((r) => r.path === `${API}/observe`);
    assert.equal(recorded.length, 4);
  });

  it('changes an account permissions and active flag through the control endpoint', async () => {
    const token = await signIn('staff@talvo.test', 'staff-demo-pass');
    await control(emu, 'POST', 'identity/account', { email: 'staff@talvo.test', permissions: ['game.devtools'] });
    assert.deepEqual((await call('GET', '/me', token)).json.user.permissions, ['game.devtools']);
    await control(emu, 'POST', 'identity/account', { email: 'staff@talvo.test', active: false });
    const user = (await call('GET', '/me', token)).json.user;
    assert.deepEqual([user.active, user.permissions], [false, ['game.devtools']]);
    assert.equal((await control(emu, 'POST', 'identity/account', { email: 'staff@talvo.test', active: 'no' })).status, 400);
  });
});
