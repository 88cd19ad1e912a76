// The server view's rules: player rows, rank tones, the ban prompts' answers and
// the maintenance switch's request (a cancelled message sends nothing).
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  BAN_RANGE_MESSAGE, banConfirmation, banHours, banReason, maintenanceRequest, onlineTotal, playerRow, rankTone,
} from '../../../frontend/js/server/server-rules.js';

describe('live player rows', () => {
  it('location with the height only when not 0, ranks by tone', () => {
    assert.deepEqual(playerRow({
      username: 'Brynja', x: 3093, y: 3493, height: 1, combat_level: 126, rank: 'moderator',
    }), { username: 'Brynja', rank: 'moderator', tone: 'staff', location: '3093, 3493 · h1', combat: '126', login: '—' });
    assert.equal(playerRow({ x: 1, y: 2, height: 0 }).location, '1, 2');
    assert.equal(playerRow({ username: '<b>x</b>', x: 'evil' }).location, '0, 0');
    const tones = ['server-admin', 'game-manager', 'game-admin', 'player-admin', 'moderator', 'helper', 'player', '']
      .map(rankTone);
    assert.deepEqual(tones, ['elevated', 'elevated', 'elevated', 'elevated', 'staff', 'staff', '', '']);
    assert.deepEqual([onlineTotal([]), onlineTotal([{}, {}]), onlineTotal(null)], ['0 online', '2 online', '0 online']);
  });
});

describe('ban prompts', () => {
  it('reads the hours from the answer\'s leading digits, blank as permanent', () => {
    const cases = [
      [null, { cancel: true }],
      ['', { hours: 0 }],
      ['   ', { hours: 0 }],
      ['24', { hours: 24 }],
      ['12h', { hours: 12 }],
      [' 8760 ', { hours: 8760 }],
      ['1', { hours: 1 }],
      ['0', { error: BAN_RANGE_MESSAGE }],
      ['-3', { error: BAN_RANGE_MESSAGE }],
      ['8761', { error: BAN_RANGE_MESSAGE }],
      ['forever', { error: BAN_RANGE_MESSAGE }],
    ];
    for (const [answer, result] of cases) assert.deepEqual(banHours(answer), result, String(answer));
  });

  it('reason and confirmation', () => {
    assert.equal(banReason(null), 'Staff action via Server tab');
    assert.equal(banReason(''), 'Staff action via Server tab');
    assert.equal(banReason('griefing'), 'griefing');
    assert.equal(banConfirmation('Brynja', 24), 'Ban Brynja for 24 hours?');
    assert.equal(banConfirmation('Brynja', 0), 'Ban Brynja PERMANENTLY?');
  });
});

describe('maintenance switch', () => {
  it('a cancelled message sends nothing; switching off asks nothing', () => {
    assert.equal(maintenanceRequest(true, null), null);
    assert.deepEqual(maintenanceRequest(true, ''), { enabled: true, message: '' });
    assert.deepEqual(maintenanceRequest(true, 'Back at six'), { enabled: true, message: 'Back at six' });
    assert.deepEqual(maintenanceRequest(false, null), { enabled: false, message: '' });
  });
});
