import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  LAUNCH_FAILED_CAPTION, LOADER_ROWS, READY_CAPTION, RUNNING_CAPTION, formatBytes, gameRuns, isShownLoaderRow,
  playButtonView, playStep, purgeResultText, purgeThrewText, purgingText,
} from '../../../frontend/js/home-rules.js';

describe('preparation rows', () => {
  it('shows the four work rows and ignores the clean-up row', () => {
    assert.deepEqual([...LOADER_ROWS], ['launcher', 'jre', 'client', 'cache']);
    const shown = ['launcher', 'jre', 'client', 'cache', 'cleanup', '', undefined, 'CLIENT'].map(isShownLoaderRow);
    assert.deepEqual(shown, [true, true, true, true, false, false, false, false]);
  });
});

describe('formatBytes', () => {
  const cases = [
    [0, '0 B'], [1, '1 B'], [1023, '1023 B'],
    [1024, '1.0 KB'], [1536, '1.5 KB'], [1048575, '1.0 MB'], // 1023.999 KB would read "1024.0 KB"
    [1048576, '1.0 MB'], [52428800, '50.0 MB'], [1073741823, '1.00 GB'],
    [1073741824, '1.00 GB'], [5905580032, '5.50 GB'], [2 ** 41, '2048.00 GB'],
    [-5, '0 B'], [Number.NaN, '0 B'], [undefined, '0 B'], ['2048', '2.0 KB'],
  ];
  for (const [bytes, text] of cases) it(`${String(bytes)} bytes read ${text}`, () => assert.equal(formatBytes(bytes), text));
});

describe('purge status texts', () => {
  const cases = [
    ['one file, singular, in KB', 'game cache', { ok: true, path: '/h/Talvo/game', bytesFreed: 1536, filesRemoved: 1 },
      'Purged game cache: 1 file (1.5 KB).'],
    ['many files, plural', 'game cache', { ok: true, path: '/h/Talvo/game', bytesFreed: 52428800, filesRemoved: 312 },
      'Purged game cache: 312 files (50.0 MB).'],
    ['the jar', 'Talvo.jar', { ok: true, path: '/h/Talvo/Talvo.jar', bytesFreed: 734003, filesRemoved: 1 },
      'Purged Talvo.jar: 1 file (716.8 KB).'],
    ['a missing target with its path', 'Talvo.jar', { ok: true, notFound: true, path: '/h/Talvo/Talvo.jar', bytesFreed: 0, filesRemoved: 0 },
      'Nothing to purge — Talvo.jar not present at /h/Talvo/Talvo.jar.'],
    ['a missing target without a path', 'game cache', { ok: true, notFound: true, path: '', bytesFreed: 0, filesRemoved: 0 },
      'Nothing to purge — game cache not present at install path.'],
    ['an empty cache', 'game cache', { ok: true, path: '/h/Talvo/game', bytesFreed: 0, filesRemoved: 0 },
      'Nothing to purge — no matching files in game cache.'],
    ['a refusal with its error', 'game cache', { ok: false, path: '', bytesFreed: 0, filesRemoved: 0,
      error: 'game is running — close the client first (purge locks main_file_cache.dat on Windows)' },
    'Purge game cache failed: game is running — close the client first (purge locks main_file_cache.dat on Windows)'],
    ['a refusal without an error', 'Talvo.jar', { ok: false, path: '/h/Talvo/Talvo.jar' }, 'Purge Talvo.jar failed: unknown error'],
    ['a refusal that also says not found', 'Talvo.jar', { ok: false, notFound: true, error: 'permission denied' },
      'Purge Talvo.jar failed: permission denied'],
    ['no result at all', 'game cache', null, 'Purge game cache failed: unknown error'],
  ];
  for (const [what, target, result, text] of cases) it(what, () => assert.equal(purgeResultText(target, result), text));

  it('says what it purges and what a rejected call said', () => {
    assert.equal(purgingText('Talvo.jar'), 'Purging Talvo.jar…');
    assert.equal(purgeThrewText('game cache', new Error('unknown method PurgeClientCache')),
      'Purge game cache threw: unknown method PurgeClientCache');
    assert.equal(purgeThrewText('Talvo.jar', new Error('')), 'Purge Talvo.jar threw: unknown error');
  });
});

describe('Play button', () => {
  it('reads and locks as each state needs', () => {
    const views = ['idle', 'launching', 'running', 'stopping'].map((state) => [state, playButtonView(state)]);
    assert.deepEqual(Object.fromEntries(views), {
      idle: { label: 'Play', disabled: false, playing: false },
      launching: { label: 'Launching…', disabled: true, playing: false },
      running: { label: 'Stop', disabled: false, playing: true },
      stopping: { label: 'Stopping…', disabled: true, playing: true },
    });
    assert.deepEqual(['idle', 'launching', 'running', 'stopping'].map(gameRuns), [false, false, true, true]);
  });

  // [state, event, next state, caption (undefined: unchanged), call]
  const steps = [
    ['idle', { type: 'click' }, 'launching', undefined, 'PlayGame'],
    ['running', { type: 'click' }, 'stopping', undefined, 'StopGame'],
    ['launching', { type: 'click' }, 'launching', undefined, null],
    ['stopping', { type: 'click' }, 'stopping', undefined, null],
    ['launching', { type: 'started' }, 'running', RUNNING_CAPTION, null],
    ['idle', { type: 'started' }, 'running', RUNNING_CAPTION, null],
    ['stopping', { type: 'stopped' }, 'idle', READY_CAPTION, null],
    ['running', { type: 'stopped' }, 'idle', READY_CAPTION, null],
    ['launching', { type: 'launch-failed', error: new Error('JRE fetch failed: disk full') }, 'idle', 'JRE fetch failed: disk full', null],
    ['launching', { type: 'launch-failed', error: new Error('') }, 'idle', LAUNCH_FAILED_CAPTION, null],
    ['launching', { type: 'launch-failed', error: undefined }, 'idle', LAUNCH_FAILED_CAPTION, null],
    // A rejection that comes after the game already started changes nothing.
    ['running', { type: 'launch-failed', error: new Error('late') }, 'running', undefined, null],
    ['stopping', { type: 'stop-failed', error: new Error('no such process') }, 'running', 'no such process', null],
    ['idle', { type: 'stop-failed', error: new Error('no such process') }, 'idle', undefined, null],
    ['launching', { type: 'launched', running: true }, 'running', RUNNING_CAPTION, null],
    ['launching', { type: 'launched', running: false }, 'idle', READY_CAPTION, null],
    ['running', { type: 'launched', running: true }, 'running', undefined, null],
    ['idle', { type: 'launched', running: false }, 'idle', undefined, null],
    ['idle', { type: 'running-at-start', running: true }, 'running', RUNNING_CAPTION, null],
    ['idle', { type: 'running-at-start', running: false }, 'idle', undefined, null],
    ['stopping', { type: 'running-at-start', running: true }, 'stopping', undefined, null],
    ['idle', { type: 'something else' }, 'idle', undefined, null],
  ];
  for (const [state, event, next, caption, call] of steps) {
    it(`${state} + ${event.type}${'running' in event ? ` (${event.running})` : ''} → ${next}`, () => {
      assert.deepEqual(playStep(state, event), { state: next, caption, call });
    });
  }
});
