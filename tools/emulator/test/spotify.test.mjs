import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, requestJson, startEmulator } from '../testkit/harness.mjs';

const ACCOUNTS = 'accounts.spotify.talvo.test';
const API = 'api.spotify.talvo.test';
const REDIRECT = 'http://127.0.0.1:53123/spotify-callback';
const VERIFIER = 'v'.repeat(64);
const CHALLENGE = createHash('sha256').update(VERIFIER).digest('base64url');

function authorizePath(overrides = {}) {
  const query = new URLSearchParams({
    client_id: 'demo', code_challenge: CHALLENGE, code_challenge_method: 'S256', redirect_uri: REDIRECT,
    response_type: 'code', scope: 'user-read-playback-state', state: 'st', ...overrides,
  });
  return `/authorize?${query}`;
}

function tokenRequest(emu, fields) {
  return requestJson(emu, {
    method: 'POST', path: '/api/token', servername: ACCOUNTS, body: new URLSearchParams(fields).toString(),
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
  });
}

describe('Spotify routes', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  async function code(overrides) {
    const reply = await request(emu, { path: authorizePath(overrides), servername: ACCOUNTS });
    assert.equal(reply.status, 302);
    const back = new URL(reply.headers.location);
    assert.equal(`${back.origin}${back.pathname}`, REDIRECT);
    assert.equal(back.searchParams.get('state'), 'st');
    return back.searchParams.get('code');
  }

  async function connect() {
    const reply = await tokenRequest(emu, { grant_type: 'authorization_code', code: await code(), code_verifier: VERIFIER,
      client_id: 'demo', redirect_uri: REDIRECT });
    assert.equal(reply.status, 200);
    return reply.json;
  }

  it('redirect to the loopback address and exchange the code once, only with its verifier', async () => {
    const tokens = await connect();
    assert.equal(tokens.token_type, 'Bearer');
    assert.ok(tokens.refresh_token && tokens.access_token);

    const other = await code();
    const wrong = await tokenRequest(emu, { grant_type: 'authorization_code', code: other, code_verifier: 'x'.repeat(64),
      client_id: 'demo', redirect_uri: REDIRECT });
    assert.deepEqual([wrong.status, wrong.json], [400, { error: 'invalid_grant' }]);
    const again = await tokenRequest(emu, { grant_type: 'authorization_code', code: other, code_verifier: VERIFIER,
      client_id: 'demo', redirect_uri: REDIRECT });
    assert.equal(again.status, 400, 'a code works once');
  });

  it('refuse a bad authorize request and send "deny" back as an error', async () => {
    for (const overrides of [{ code_challenge_method: 'plain' }, { redirect_uri: 'http://127.0.0.1:1/x' },
      { code_challenge: 'short' }, { response_type: 'token' }]) {
      const reply = await request(emu, { path: authorizePath(overrides), servername: ACCOUNTS });
      assert.equal(reply.status, 400, JSON.stringify(overrides));
    }
    await control(emu, 'PUT', 'spotify', { deny: 'access_denied' });
    const reply = await request(emu, { path: authorizePath(), servername: ACCOUNTS });
    const back = new URL(reply.headers.location);
    assert.equal(back.searchParams.get('error'), 'access_denied');
    assert.equal(back.searchParams.get('code'), null);
  });

  it('refresh with and without rotation', async () => {
    const first = await connect();
    const kept = await tokenRequest(emu, { grant_type: 'refresh_token', refresh_token: first.refresh_token, client_id: 'demo' });
    assert.equal(kept.status, 200);
    assert.equal(kept.json.refresh_token, undefined);
    await control(emu, 'PUT', 'spotify', { rotate_refresh: true });
    const rotated = await tokenRequest(emu, { grant_type: 'refresh_token', refresh_token: first.refresh_token, client_id: 'demo' });
    assert.ok(rotated.json.refresh_token);
    const stale = await tokenRequest(emu, { grant_type: 'refresh_token', refresh_token: first.refresh_token, client_id: 'demo' });
    assert.equal(stale.status, 400, 'the rotated-out token is refused');
  });

  it('play the demo player: state, controls, 204 without a device', async () => {
    const { access_token: token } = await connect();
    const authorization = `Bearer ${token}`;
    const me = await requestJson(emu, { path: '/v1/me', servername: API, headers: { authorization } });
    assert.equal(me.json.display_name, 'Demo Listener');
    assert.equal((await request(emu, { path: '/v1/me/player', servername: API })).status, 401);

    const state = await requestJson(emu, { path: '/v1/me/player', servername: API, headers: { authorization } });
    assert.equal(state.json.item.name, 'Harbour Lights');
    assert.equal(state.json.item.album.images.length, 3);
    for (const [method, path] of [['PUT', 'pause'], ['POST', 'next']]) {
      const reply = await request(emu, { method, path: `/v1/me/player/${path}`, servername: API, headers: { authorization } });
      assert.equal(reply.status, 204);
    }
    const after = await requestJson(emu, { path: '/v1/me/player', servername: API, headers: { authorization } });
    assert.equal(after.json.item.name, 'Lantern Road');
    assert.deepEqual((await control(emu, 'GET', 'spotify')).json.controls, ['pause', 'next']);

    const art = await request(emu, { path: new URL(after.json.item.album.images[1].url).pathname, servername: API });
    assert.equal(art.headers['content-type'], 'image/png');

    await control(emu, 'PUT', 'spotify', { active: false });
    assert.equal((await request(emu, { path: '/v1/me/player', servername: API, headers: { authorization } })).status, 204);
  });
});
