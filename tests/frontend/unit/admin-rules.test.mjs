// The admin view's texts: plurals, counters with absent numbers, the versions line,
// uptime steps, the state card and the freshness label in UTC.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  adminCounters, freshnessText, plural, serverStateView, uptimeText,
} from '../../../frontend/js/admin/admin-rules.js';

describe('admin counters', () => {
  it('plural "s" unless exactly 1', () => {
    assert.deepEqual([0, 1, 2, 1.5].map((n) => plural(n, 'ban')), ['0 bans', '1 ban', '2 bans', '1.5 bans']);
  });

  it('reads a full record, and absent numbers as 0', () => {
    assert.deepEqual(adminCounters({
      open_appeals: 1, active_bans: 2, client_logs_today: 42, permissions_count: 14, roles_count: 6,
      diagnostic_bundles: 1, versions: { client: '1.4.2', android: '2.0.7', launcher_next: '3.10' },
    }), {
      versions: 'v1.4.2 · v2.0.7 · v3.10',
      appeals: '1 open appeal',
      appealsCaption: '2 active bans · login failures, fingerprints.',
      logs: '42 today',
      logsCaption: '1 support bundle this week.',
      permissions: '14 perms · 6 roles',
    });
    assert.deepEqual(adminCounters({ versions: { android: '2.0' }, active_bans: '7' }), {
      versions: 'v? · v2.0 · v?',
      appeals: '0 open appeals',
      appealsCaption: '0 active bans · login failures, fingerprints.',
      logs: '0 today',
      logsCaption: '0 support bundles this week.',
      permissions: '0 perms · 0 roles',
    });
    assert.equal(adminCounters({ versions: { client: '' } }).versions, null, 'no version: no versions line');
    assert.equal(adminCounters(null).versions, null);
  });
});

describe('server state card', () => {
  it('uptime in days, hours or minutes', () => {
    const cases = [
      [undefined, '—'], [0, '—'], [-5, '—'], [59, '0m'], [60 * 59, '59m'], [3600, '1h 0m'], [3600 * 3 + 60 * 7, '3h 7m'],
      [86400 - 1, '23h 59m'], [86400, '1d 0h'], [86400 * 2 + 3600 * 5 + 120, '2d 5h'],
    ];
    for (const [seconds, text] of cases) assert.equal(uptimeText(seconds), text, String(seconds));
  });

  it('status, players and freshness', () => {
    assert.deepEqual(serverStateView({
      game_server_up: true, online_players: 3, game_uptime_s: 7200, fetched_at: '2026-12-16T19:04:05.123Z',
    }), { status: 'Online', tone: 'online', players: '3', uptime: '2h 0m', freshness: 'Refreshed 19:04:05 UTC' });
    assert.deepEqual(serverStateView({ game_server_up: true }),
      { status: 'Online', tone: 'online', players: '0', uptime: '—', freshness: 'Refreshed —' });
    assert.equal(serverStateView({ game_server_up: false, online_players: 4 }).players, '—');
    assert.equal(serverStateView({ game_server_up: false }).status, 'Offline');
    assert.equal(serverStateView(null).status, 'Unavailable');
    assert.equal(freshnessText('not a time'), 'Refreshed —');
  });
});
