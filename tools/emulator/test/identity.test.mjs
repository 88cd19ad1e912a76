import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, requestJson, startEmulator } from '../testkit/harness.mjs';
import { totp } from '../lib/totp.mjs';

const API = '/api/launcher';
const DEVICE = 'a'.repeat(64);

describe('identity routes', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  const post = (path, body, token) => requestJson(emu, {
    method: 'POST', path: API + path, body, headers: token ? { authorization: `Bearer ${token}` } : {},
  });
  const me = (token) => requestJson(emu, { path: `${API}/me`, headers: { authorization: `Bearer ${token}` } });
  const login = (email, password) => post('/login', { email, password });

  it('signs in without a second factor and refuses wrong or disabled accounts', async () => {
    const ok = await login('player@talvo.test', 'player-demo-pass');
    assert.equal(ok.status, 200);
    assert.match(ok.json.token, /^tlv_[0-9a-f]{64}$/);
    assert.equal(ok.json.user.email, 'player@talvo.test');
    assert.deepEqual(Object.keys(ok.json.user).sort(), ['active', 'authority_version', 'effective_role', 'email',
      'game_username', 'id', 'name', 'permissions', 'roles']);
    for (const [email, password, status, error] of [
      ['player@talvo.test', 'wrong', 401, 'invalid_credentials'],
      ['nobody@talvo.test', 'player-demo-pass', 401, 'invalid_credentials'],
      ['disabled@talvo.test', 'disabled-demo-pass', 403, 'account_disabled'],
    ]) {
      const reply = await login(email, password);
      assert.equal(reply.status, status, email);
      assert.deepEqual(reply.json, { error }, email);
    }
  });

  it('asks the protected account for a second factor and takes a code or a recovery code once', async () => {
    const first = await login('protected@talvo.test', 'protected-demo-pass');
    assert.equal(first.status, 200);
    assert.equal(first.json.needs_2fa, true);
    assert.equal(first.json.token, undefined);
    assert.deepEqual(first.json.two_factor_methods, { device_key: true, authenticator: true, recovery: true });

    const padded = await post('/2fa', { challenge: first.json.challenge, code: ' DEMO1-RCVRY ' });
    assert.deepEqual([padded.status, padded.json], [401, { error: 'invalid_code' }], 'codes are taken exactly');
    const recovered = await post('/2fa', { challenge: first.json.challenge, code: 'DEMO1-RCVRY' });
    assert.equal(recovered.status, 200);
    assert.equal(recovered.json.user.email, 'protected@talvo.test');
    const reused = await post('/2fa', { challenge: first.json.challenge, code: 'DEMO2-RCVRY' });
    assert.deepEqual([reused.status, reused.json], [401, { error: 'challenge_expired' }], 'a challenge works once');

    const second = await login('protected@talvo.test', 'protected-demo-pass');
    const again = await post('/2fa', { challenge: second.json.challenge, code: 'DEMO1-RCVRY' });
    assert.deepEqual(again.json, { error: 'invalid_code' }, 'a recovery code works once');
    const { json: { code } } = await control(emu, 'POST', 'identity/totp', { email: 'protected@talvo.test' });
    // The code of this 30-second step (or of the one that just ended, at a step boundary).
    assert.ok([0, -30000].some((d) => totp('ORQWY5TPFVSGK3LPFV2G65DQFVVWK6JB', Date.now() + d) === code));
    const byApp = await post('/2fa', { challenge: second.json.challenge, code });
    assert.equal(byApp.status, 200);
  });

  it('expires challenges and tokens with the clock and revokes tokens on logout', async () => {
    const { json: { token } } = await login('player@talvo.test', 'player-demo-pass');
    assert.equal((await me(token)).json.user.id, 1001);
    assert.deepEqual((await post('/logout', {}, token)).json, { ok: true });
    assert.deepEqual([(await me(token)).status, (await me(token)).json], [401, { error: 'unauthorized' }]);

    const { json: { token: later } } = await login('player@talvo.test', 'player-demo-pass');
    const challenge = (await login('protected@talvo.test', 'protected-demo-pass')).json.challenge;
    await control(emu, 'POST', 'identity/clock', { advance_seconds: 8 * 3600 });
    assert.equal((await me(later)).status, 401);
    const { json: { code } } = await control(emu, 'POST', 'identity/totp', { email: 'protected@talvo.test' });
    assert.deepEqual((await post('/2fa', { challenge, code })).json, { error: 'challenge_expired' });
    const sessions = (await control(emu, 'GET', 'identity/sessions')).json;
    assert.deepEqual(sessions.map((s) => [s.account_id, s.revoked, s.live]), [[1001, true, false], [1001, false, false]]);
  });

  it('walks a pairing through pending, approval and a single sign-in', async () => {
    const started = await post('/pair/initiate', { device_code: DEVICE, verification_code: 'ABCD-EF23' });
    assert.deepEqual([started.status, started.json], [200, { expires_in: 600 }]);
    assert.deepEqual((await post('/pair/check', { device_code: DEVICE })).json, { status: 'pending' });
    await control(emu, 'POST', 'identity/pair/approve', { verification_code: 'ABCD-EF23', email: 'staff@talvo.test' });
    const approved = await post('/pair/check', { device_code: DEVICE });
    assert.equal(approved.json.status, 'approved');
    assert.equal(approved.json.user.email, 'staff@talvo.test');
    assert.equal((await me(approved.json.token)).status, 200);
    assert.equal((await post('/pair/check', { device_code: DEVICE })).status, 404);
  });

  it('ends pairings denied or expired, and refuses malformed codes', async () => {
    await post('/pair/initiate', { device_code: DEVICE, verification_code: 'ABCD-EF23' });
    await control(emu, 'POST', 'identity/pair/deny', { device_code: DEVICE });
    assert.deepEqual((await post('/pair/check', { device_code: DEVICE })).json, { status: 'denied' });

    const other = 'b'.repeat(64);
    await post('/pair/initiate', { device_code: other, verification_code: 'WXYZ-2345' });
    await control(emu, 'POST', 'identity/clock', { advance_seconds: 601 });
    assert.deepEqual((await post('/pair/check', { device_code: other })).json, { status: 'expired' });

    for (const body of [{ device_code: 'short', verification_code: 'ABCD-EF23' },
      { device_code: 'c'.repeat(64), verification_code: 'ABCD-EF21' }]) {
      assert.deepEqual((await post('/pair/initiate', body)).json, { error: 'invalid pairing codes' });
    }
  });

  it('completes a second-factor prompt by approval of its own account (device key)', async () => {
    const { json: { challenge } } = await login('protected@talvo.test', 'protected-demo-pass');
    await post('/pair/initiate', { device_code: DEVICE, verification_code: 'ABCD-EF23', challenge });
    const wrong = await control(emu, 'POST', 'identity/pair/approve', { device_code: DEVICE, email: 'player@talvo.test' });
    assert.equal(wrong.status, 409);
    await control(emu, 'POST', 'identity/pair/approve', { device_code: DEVICE });
    const approved = await post('/pair/check', { device_code: DEVICE });
    assert.equal(approved.json.user.email, 'protected@talvo.test');
    const stale = await post('/pair/initiate', { device_code: 'd'.repeat(64), verification_code: 'ABCD-EF23', challenge });
    assert.deepEqual(stale.json, { error: 'challenge_expired' });
  });

  it('registers only after a solved verification', async () => {
    const account = { name: 'New One', email: 'new@talvo.test', game_username: 'NewOne', password: 'long-enough' };
    assert.deepEqual((await post('/register', account)).json, { error: 'verification_required' });
    const { json: started } = await post('/verify/start', {});
    assert.equal(started.ttl, 180);
    assert.equal(started.verify_url, `https://talvo.test/launcher/verify?s=${started.session}`);
    const poll = async () => (await requestJson(emu, { path: `${API}/verify/poll?s=${started.session}` })).json;
    assert.deepEqual(await poll(), { status: 'pending' });
    await control(emu, 'POST', 'identity/verify/solve', { session: started.session });
    assert.deepEqual(await poll(), { status: 'verified' });

    const verified = { ...account, verify_session: started.session };
    for (const [change, error] of [[{ password: 'short' }, 'password_too_short'],
      [{ email: 'player@talvo.test' }, 'email_taken'], [{ game_username: 'demoplayer' }, 'game_username_taken']]) {
      assert.deepEqual((await post('/register', { ...verified, ...change })).json, { error }, error);
    }
    const created = await post('/register', verified);
    assert.equal(created.status, 200);
    assert.equal(created.json.user.id, 1005);
    assert.equal((await login('new@talvo.test', 'long-enough')).status, 200);
    await control(emu, 'POST', 'identity/clock', { advance_seconds: 181 });
    assert.deepEqual(await poll(), { status: 'expired' });
  });

  it('redeems a play token once and mints sign-on links for signed-in users', async () => {
    const { json: minted } = await control(emu, 'POST', 'identity/play-tokens', { email: 'player@talvo.test' });
    const redeemed = await post('/play-token/consume', { token: minted.token });
    assert.equal(redeemed.status, 200);
    assert.equal(redeemed.json.user.name, 'Demo Player');
    assert.deepEqual((await post('/play-token/consume', { token: minted.token })).json, { error: 'invalid_play_token' });

    const sso = await post('/sso/mint', { target: '/account' }, redeemed.json.token);
    assert.equal(sso.json.expires_in, 60);
    assert.match(sso.json.url, /^https:\/\/talvo\.test\/sso\?code=[0-9a-f]{32}&next=%2Faccount$/);
    assert.equal((await post('/sso/mint', { target: '/account' }, 'tlv_nothing')).status, 401);
  });
});
