// The crash relay end to end: the stand-in game client dies with a fatal
// error, the launcher raises one notification (seen on this test's own
// session bus) and, for a signed-in player, sends one crash report with the
// newest fatal-error file to the services emulator. Runs inside its own
// dbus-run-session.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { mkdir, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../../support/emulator.mjs';
import { invokeUntil, makeHome } from '../../support/launcher-tools.mjs';

const LOGIN = ['Login', JSON.stringify(['player@talvo.test', 'player-demo-pass', '', true])];
const MATCH = "type='method_call',interface='org.freedesktop.Notifications',member='Notify'";
const TITLE = 'Talvo client exited unexpectedly';

// dbus-monitor for Notify calls; resolves once it is listening.
async function startMonitor(t) {
  const child = spawn('dbus-monitor', ['--session', MATCH], { stdio: ['ignore', 'pipe', 'pipe'] });
  const monitor = { output: '' };
  let ready;
  const listening = new Promise((resolve) => { ready = resolve; });
  child.stdout.on('data', (chunk) => {
    monitor.output += chunk;
    if (monitor.output.includes('member=NameLost')) ready();
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  t.after(async () => {
    child.kill('SIGTERM');
    await exited;
  });
  await listening;
  monitor.notifications = () => monitor.output.split('method call').slice(1)
    .filter((call) => call.includes('member=Notify'))
    .map((call) => [...call.matchAll(/string "([^"]*)"/g)].map((m) => m[1]).slice(2, 4));
  return monitor;
}

async function crashingHome(t) {
  const home = await makeHome(t);
  const root = path.join(home, 'Talvo');
  await mkdir(root, { recursive: true });
  await writeFile(path.join(root, 'talvo-standin.txt'), 'mode=fatal\nrecords=3\nrunMillis=1500\n');
  return { home, root };
}

const launcherLog = (root) => {
  try {
    return readFileSync(path.join(root, 'launcher.log'), 'utf8');
  } catch {
    return '';
  }
};
const relays = async () => (await emulatorControl('GET', 'crash-relays')).relays;

describe('crash relay', { skip: !process.env.DBUS_SESSION_BUS_ADDRESS && 'needs a session bus' }, () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('notifies once and relays the newest fatal-error file for a signed-in player', async (t) => {
    const monitor = await startMonitor(t);
    const { home, root } = await crashingHome(t);
    // An older fatal-error file, half a second older than the moment the
    // client starts; the one the stand-in leaves is the newer.
    const older = path.join(root, 'hs_err_pid1.log');
    await writeFile(older, '# an older fatal error\n');
    const halfSecondAgo = new Date(Date.now() - 500);
    await utimes(older, halfSecondAgo, halfSecondAgo);

    await invokeUntil(home, [...LOGIN, 'PlayGame', '--wait', '120'],
      () => monitor.notifications().length > 0 && /crash-relay/.test(launcherLog(root)), { timeoutMs: 180000 });
    assert.match(launcherLog(root), /crash-relay: submitted \(exit=134\)/);
    const sent = await relays();
    assert.equal(sent.length, 1);
    const { body, keys } = sent[0];
    assert.deepEqual(keys, ['client_version', 'duration_ms', 'exit_code', 'hs_err_path', 'hs_err_tail', 'tail']);
    assert.equal(body.exit_code, 134);
    assert.equal(body.client_version, '1.0.0.1');
    assert.ok(body.duration_ms >= 1000, `duration ${body.duration_ms}`);
    assert.match(body.hs_err_path, /\/hs_err_pid\d+\.log$/);
    assert.notEqual(path.basename(body.hs_err_path), 'hs_err_pid1.log', 'the newer file is sent');
    assert.match(body.hs_err_tail, /^# A fatal error has been detected/);
    assert.match(body.tail, /stand-in crash/);
    assert.deepEqual(monitor.notifications(), [[TITLE, 'Exit code 134. Support bundle is preparing in the launcher.']]);
  });

  it('only notifies when nobody is signed in', async (t) => {
    const monitor = await startMonitor(t);
    const { home, root } = await crashingHome(t);
    await invokeUntil(home, [...LOGIN, 'PlayGame', 'Logout', '--wait', '120'],
      () => monitor.notifications().length > 0 && /game exited: code=134/.test(launcherLog(root)), { timeoutMs: 180000 });
    assert.deepEqual(monitor.notifications(), [[TITLE, 'Exit code 134. Support bundle is preparing in the launcher.']]);
    assert.deepEqual(await relays(), []);
    assert.doesNotMatch(launcherLog(root), /crash-relay/);
  });
});
