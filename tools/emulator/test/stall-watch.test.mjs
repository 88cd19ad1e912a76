import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, it, mock } from 'node:test';

import { watchEventLoop } from '../lib/stall-watch.mjs';

describe('event loop stall watch', () => {
  let clock;
  let reports;
  let stop;
  beforeEach(() => {
    mock.timers.enable({ apis: ['setInterval'] });
    clock = 0;
    reports = [];
    stop = watchEventLoop({ thresholdMs: 2000, report: (ms) => reports.push(ms), now: () => clock });
  });
  afterEach(() => {
    stop();
    mock.timers.reset();
  });

  // Each step: how far the clock moves before the next tick fires.
  function tick(clockAdvanceMs) {
    clock += clockAdvanceMs;
    mock.timers.tick(250);
  }

  it('stays quiet while ticks come on time or a little late', () => {
    for (const advance of [250, 250, 900, 2250]) tick(advance);
    assert.deepEqual(reports, []);
  });

  it('reports how long a blocked loop was stuck, once per stall', () => {
    tick(250);
    tick(250 + 6000);
    tick(250);
    tick(250 + 2500);
    assert.deepEqual(reports, [6000, 2500]);
  });

  it('reports nothing after it was stopped', () => {
    stop();
    tick(250 + 9000);
    assert.deepEqual(reports, []);
  });
});
