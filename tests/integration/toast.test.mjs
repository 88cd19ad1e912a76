// ShowToast reaches the desktop notification service: a Notify call on the
// session bus, seen by dbus-monitor, with the launcher's name, the season's
// icon, the title and the body. Runs inside its own dbus-run-session.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { describe, it } from 'node:test';

import { invoke, makeHome } from '../support/launcher-tools.mjs';

const MATCH = "type='method_call',interface='org.freedesktop.Notifications',member='Notify'";

// Starts dbus-monitor and resolves once it is a monitor (it then reports
// losing its own name); `until(text)` later resolves when the output holds
// what the test waits for.
async function startMonitor(t) {
  const child = spawn('dbus-monitor', ['--session', MATCH], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const waiters = [];
  child.stdout.on('data', (chunk) => {
    output += chunk;
    for (const w of waiters.splice(0)) {
      if (w.test(output)) w.resolve(output);
      else waiters.push(w);
    }
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  t.after(async () => {
    child.kill('SIGTERM');
    await exited;
  });
  const until = (test) => new Promise((resolve) => {
    if (test(output)) resolve(output);
    else waiters.push({ test, resolve });
  });
  await until((text) => text.includes('member=NameLost'));
  return { until };
}

describe('ShowToast', { skip: !process.env.DBUS_SESSION_BUS_ADDRESS && 'needs a session bus' }, () => {
  it('raises a Notify call with the season icon, also for an empty body', async (t) => {
    const monitor = await startMonitor(t);
    const home = await makeHome(t);
    const { code, lines } = await invoke(home, ['ShowToast', '["Message of the day","Double XP weekend"]',
      'ShowToast', '["Only a title",""]']);
    assert.equal(code, 0);
    assert.deepEqual(lines, [{ method: 'ShowToast', result: null }, { method: 'ShowToast', result: null }]);
    const text = await monitor.until((out) => (out.match(/member=Notify/g) ?? []).length >= 2);
    const calls = text.split('method call').slice(1);
    assert.equal(calls.length, 2);
    const strings = calls.map((call) => [...call.matchAll(/string "([^"]*)"/g)].map((m) => m[1]));
    assert.equal(strings[0][0], 'Talvo Launcher');
    assert.match(strings[0][1], new RegExp(`^${home}/Talvo/icons/(default|halloween|winter)\\.png$`));
    assert.deepEqual(strings[0].slice(2, 4), ['Message of the day', 'Double XP weekend']);
    assert.deepEqual(strings[1].slice(2, 4), ['Only a title', '']);
  });
});
