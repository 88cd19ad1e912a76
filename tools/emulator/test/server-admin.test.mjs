import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { DEMO_PLAYER, DEMO_STAFF, control, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const API = '/api/launcher';

describe('staff console routes', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  const call = (method, path, token, body) => requestJson(emu, {
    method, path: API + path, body, headers: token ? { authorization: `Bearer ${token}` } : {},
  });
  const staff = () => signIn(emu, DEMO_STAFF);

  it('reads need a token; a kick removes the row and a second kick reports the player gone', async () => {
    assert.equal((await call('GET', '/server-state')).status, 401);
    const token = await staff();
    const players = (await call('GET', '/live-players', token)).json.players;
    assert.equal(players.length, 3);
    const state = (await call('GET', '/server-state', token)).json;
    assert.deepEqual([state.game_server_up, state.online_players], [true, 3]);
    assert.ok(state.game_uptime_s > 86400);
    assert.deepEqual((await call('POST', '/kick', token, { username: 'Aldric' })).json,
      { ok: true, message: 'Aldric was kicked.', error: '' });
    assert.deepEqual((await call('GET', '/live-players', token)).json.players.map((p) => p.username),
      ['Brynja', 'Corvin']);
    assert.deepEqual((await call('POST', '/kick', token, { username: 'Aldric' })).json,
      { ok: false, message: '', error: 'Aldric is not online' });
    await control(emu, 'PUT', 'server', { players: [], game_server_up: false });
    assert.equal((await call('GET', '/server-state', token)).json.game_server_up, false);
  });

  it('enforces the rights: a permanent ban needs both ban permissions', async () => {
    const token = await staff();
    await control(emu, 'POST', 'identity/account', {
      email: 'staff@talvo.test', permissions: ['game.moderation.punish'],
    });
    assert.equal((await call('POST', '/ban', token, { username: 'Brynja', reason: 'x' })).status, 403);
    assert.equal((await call('POST', '/kick', token, { username: 'Brynja' })).status, 403);
    const timed = await call('POST', '/ban', token, { username: 'Brynja', reason: 'x', duration_hours: 24 });
    assert.equal(timed.status, 200);
    assert.equal((await call('POST', '/ban', token, { username: 'Corvin', reason: 'x', duration_hours: 0 })).status,
      422);
    const { json } = await control(emu, 'GET', 'server');
    assert.deepEqual(json.bans, [{ username: 'Brynja', reason: 'x', duration_hours: 24, by: 'staff@talvo.test' }]);
    assert.equal((await call('GET', '/admin-stats', token)).json.active_bans, 2);
  });

  it('maintenance and the message of the day change the launcher document', async () => {
    const token = await staff();
    assert.equal((await call('POST', '/maintenance', token, { enabled: true, message: 'Back soon' })).status, 200);
    assert.equal((await call('POST', '/motd', token, { message: 'Double XP' })).status, 200);
    const doc = (await call('GET', '')).json;
    assert.deepEqual([doc.maintenance, doc.maintenance_message, doc.motd], [true, 'Back soon', 'Double XP']);
    const player = await signIn(emu, DEMO_PLAYER);
    assert.equal((await call('POST', '/motd', player, { message: 'no' })).status, 403);
  });

  it('serves log deltas by cursor, offset and limit', async () => {
    const token = await staff();
    const first = (await call('GET', '/server-logs/game?limit=1024&offset=0', token)).json;
    assert.deepEqual([first.label, first.full_reset, first.from_offset], ['Game server', true, 0]);
    await control(emu, 'POST', 'server/logs/game', { text: 'line two\n' });
    const next = (await call('GET', `/server-logs/game?cursor=${first.cursor}&limit=1024&offset=${first.to_offset}`,
      token)).json;
    assert.deepEqual([next.content, next.full_reset, next.from_offset], ['line two\n', false, first.to_offset]);
    await control(emu, 'POST', 'server/logs/game', { text: `${'a'.repeat(30)}\n${'b'.repeat(10)}\n` });
    const behind = (await call('GET', `/server-logs/game?cursor=${first.cursor}&limit=20&offset=1`, token)).json;
    assert.deepEqual([behind.content, behind.full_reset], [`${'b'.repeat(10)}\n`, true]);
    await control(emu, 'POST', 'server/logs/game', { rotate: true, text: 'fresh\n' });
    const rotated = (await call('GET', `/server-logs/game?cursor=${first.cursor}&limit=1024&offset=${next.to_offset}`,
      token)).json;
    assert.deepEqual([rotated.content, rotated.full_reset, rotated.cursor === first.cursor], ['fresh\n', true, false]);
    assert.equal((await call('GET', '/server-logs/chat', token)).status, 404);
  });
});
