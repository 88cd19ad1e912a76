// The real launcher started twice on one display: the second start finds the
// first through its hand-off port, passes its "talvo:" link on and exits
// without a window of its own. Every launcher a test starts runs in the
// test home's process trees, ended and waited for before the home goes.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { execFileTree, launcherBinary, makeHome } from '../support/launcher-tools.mjs';
import { readLog, startLauncher, waitFor } from '../support/window.mjs';

function run(home, args) {
  return new Promise((resolve, reject) => {
    execFileTree(home, launcherBinary, args, { env: { ...process.env, HOME: home }, timeout: 20000 },
      (error, stdout, stderr) => {
        if (error && typeof error.code !== 'number') return reject(error);
        resolve({ code: error ? error.code : 0, output: stdout + stderr });
      });
  });
}

// `promise`, or a rejection naming `what` after `ms`; the timer never
// outlives the race.
async function within(promise, ms, what) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, expired]);
  } finally {
    clearTimeout(timer);
  }
}

describe('launcher single instance', () => {
  it('a second start hands its link to the open window and exits', async (t) => {
    const home = await makeHome(t);
    const first = startLauncher(home);
    await waitFor(async () => / handoff: listening on 127\.0\.0\.1:\d+\n/.test(await readLog(home)),
      { timeoutMs: 30000, what: 'the first launcher\'s hand-off listener' }).catch((error) => {
      throw new Error(`${error.message}\nlauncher output:\n${first.output()}`);
    });

    const second = await run(home, ['talvo://signin?t=window-test-token']);
    assert.deepEqual(second, { code: 0, output: '' });
    const log = await waitFor(async () => {
      const text = await readLog(home);
      return text.includes('handoff: plain wake ping') || text.includes('waking frontend') ? text : '';
    }, { what: 'the first launcher to take the hand-off' });
    assert.match(log, / handoff: received talvo:\/\/ URI, waking frontend\n/);
    assert.match(log, / handoff: passed the talvo:\/\/ link to the running launcher; exiting\n/);
    assert.equal(first.exitCode, null, 'the first launcher still runs');
    assert.ok(!log.includes('window-test-token'));
  });

  it('of two starts at the same instant, one opens the window and the other hands over to it', async (t) => {
    const home = await makeHome(t);
    const starts = [startLauncher(home), startLauncher(home)];
    const firstToEnd = await within(Promise.race(starts.map((child) => child.exited.then(() => child))), 40000,
      'neither start ended');
    assert.equal(firstToEnd.exitCode, 0, firstToEnd.output());
    const other = starts.find((child) => child !== firstToEnd);
    const log = await waitFor(async () => {
      const text = await readLog(home);
      return text.includes('handoff: plain wake ping') ? text : '';
    }, { what: 'the window owner to take the wake request' });
    assert.match(log, / handoff: passed a wake request to the running launcher; exiting\n/);
    assert.equal(other.exitCode, null, 'the window owner still runs');
  });
});
