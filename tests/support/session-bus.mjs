// A private session bus for one test, and a monitor of the desktop
// notifications sent on it. Both run in the test home's process trees, so the
// test's end ends them and waits for them.
//
// The bus has no service directories: nothing is ever started on demand, so
// a Notify call is answered at once (no notification daemon owns the name)
// and no accessibility bus or other helper outlives the test. The monitor
// still sees every call, answered or not.
import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { spawnTree } from './launcher-tools.mjs';

const NOTIFY_MATCH = "type='method_call',interface='org.freedesktop.Notifications',member='Notify'";

function busConfig(socketDir) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${socketDir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

// Collects a child's stdout; `until(test)` resolves with the text so far once
// test(text) holds, and rejects if the child ends first.
function collect(child, what) {
  let text = '';
  let ended = false;
  const waiters = new Set();
  const settle = () => {
    for (const waiter of [...waiters]) {
      if (waiter.test(text)) {
        waiters.delete(waiter);
        waiter.resolve(text);
      } else if (ended) {
        waiters.delete(waiter);
        waiter.reject(new Error(`${what} ended before it printed what the test waits for:\n${text}`));
      }
    }
  };
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    text += chunk;
    settle();
  });
  child.once('exit', () => {
    ended = true;
    settle();
  });
  return (test) => new Promise((resolve, reject) => {
    waiters.add({ test, resolve, reject });
    settle();
  });
}

// Starts dbus-daemon on a socket in `home`; resolves with its address once it
// listens.
export async function startPrivateBus(home) {
  const config = path.join(home, 'session-bus.conf');
  await writeFile(config, busConfig(home));
  const daemon = spawnTree(home, 'dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const printed = await collect(daemon, 'dbus-daemon')((text) => text.includes('\n'));
  return { address: printed.split('\n')[0], daemon };
}

// Starts dbus-monitor for Notify calls on the bus at `address`; resolves once
// it has become a monitor (it then reports losing its own name).
// `notifications()` lists the calls seen so far, each as its string
// arguments in order (app name, icon, summary, body); `until(test)` resolves
// with that list once test(list) holds.
export async function startNotifyMonitor(home, address) {
  const monitor = spawnTree(home, 'dbus-monitor', ['--address', address, NOTIFY_MATCH], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const waitForText = collect(monitor, 'dbus-monitor');
  await waitForText((text) => text.includes('member=NameLost'));
  const parse = (text) => text.split(/^method call /m).slice(1)
    .filter((call) => call.includes('member=Notify'))
    .map((call) => [...call.matchAll(/^ {3}string "([^"]*)"$/gm)].map((match) => match[1]));
  return {
    until: async (test) => parse(await waitForText((text) => test(parse(text)))),
  };
}
