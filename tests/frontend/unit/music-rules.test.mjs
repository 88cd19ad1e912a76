import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  createPoller, formatTime, musicPanel, progressPercent, trackView,
} from '../../../frontend/js/music/music-rules.js';

describe('musicPanel', () => {
  it('picks the panel from the status', () => {
    const cases = [
      [{ restricted: true, configured: false, connected: false }, 'hidden'],
      [{ restricted: false, configured: false, connected: true }, 'setup'],
      [{ restricted: false, configured: true, connected: false }, 'connect'],
      [{ restricted: false, configured: true, connected: true, display_name: 'x' }, 'player'],
      [null, 'hidden'],
    ];
    for (const [status, panel] of cases) assert.equal(musicPanel(status), panel, JSON.stringify(status));
  });
});

describe('formatTime and progressPercent', () => {
  it('formats minutes and two-digit seconds, 0:00 for nothing usable', () => {
    const cases = [[0, '0:00'], [999, '0:00'], [1000, '0:01'], [61000, '1:01'], [600000, '10:00'], [3599999, '59:59'],
      [-5, '0:00'], [undefined, '0:00'], [null, '0:00'], ['90', '0:00'], [Number.NaN, '0:00']];
    for (const [ms, text] of cases) assert.equal(formatTime(ms), text, String(ms));
  });

  it('clamps the progress to 0…100 and gives 0 without a duration', () => {
    const cases = [[50, 200, 25], [300, 200, 100], [-10, 200, 0], [10, 0, 0], [10, undefined, 0], [undefined, 100, 0]];
    for (const [progress, duration, percent] of cases) assert.equal(progressPercent(progress, duration), percent);
  });
});

describe('trackView', () => {
  it('shows no session for a failed read or an inactive player', () => {
    assert.equal(trackView(null), null);
    assert.equal(trackView({ is_playing: false, has_active: false }), null);
  });

  it('fills the player with dashes for missing names', () => {
    assert.deepEqual(trackView({ is_playing: true, has_active: true, title: 'Song', progress_ms: 30000,
      duration_ms: 120000, album_art_url: '/_talvo/spotify-art/2', device: 'Desk' }), {
      title: 'Song', artist: '—', album: '', art: '/_talvo/spotify-art/2', url: '', device: 'Desk', playing: true,
      elapsed: '0:30', total: '2:00', percent: 25,
    });
  });
});

describe('createPoller', () => {
  function fakeTimers() {
    const live = new Map();
    let next = 1;
    return {
      live,
      setInterval(fn, ms) { live.set(next, { fn, ms }); return next++; },
      clearInterval(id) { live.delete(id); },
      tick() { for (const { fn } of [...live.values()]) fn(); },
    };
  }

  it('polls at once and every interval with one timer at most', () => {
    const timers = fakeTimers();
    let polls = 0;
    const poller = createPoller(() => { polls += 1; }, { intervalMs: 3000, timers });
    poller.start();
    poller.start();
    assert.equal(polls, 1);
    assert.equal(timers.live.size, 1);
    assert.equal([...timers.live.values()][0].ms, 3000);
    timers.tick();
    assert.equal(polls, 2);
    poller.stop();
    poller.stop();
    assert.equal(timers.live.size, 0);
    timers.tick();
    assert.equal(polls, 2, 'no poll while stopped');
    poller.start();
    assert.equal(polls, 3);
    assert.equal(timers.live.size, 1);
  });
});
