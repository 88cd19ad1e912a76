// One launcher per user: a second start (the desktop opening a "talvo:" link,
// or the user starting the launcher again) hands its link or a wake request
// to the running launcher through the hand-off port and exits at once. The
// running launcher here is talvo-invoke, which opens the hand-off listener
// at start-up like the window program; the second start is the real
// talvo-launcher, without a display: it must never get as far as a window.
import assert from 'node:assert/strict';
import { access, mkdir, readFile, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { beforeEach, describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import {
  execFileTree, invoke, invokeBinary, launcherBinary, makeHome, spawnTree,
} from '../support/launcher-tools.mjs';

const noDisplay = (home) => {
  const env = { ...process.env, HOME: home };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
};

async function waitFor(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

const readLog = (home) => readFile(path.join(home, 'Talvo', 'launcher.log'), 'utf8').catch(() => '');
const readPort = async (home) => {
  const text = await readFile(path.join(home, 'Talvo', 'handoff.port'), 'utf8').catch(() => '');
  return /^\d+\n$/.test(text) ? Number(text) : 0;
};

// talvo-invoke as the running launcher. A slow verification poll holds its
// first call open, so the calls after it run once the hand-off has arrived.
async function startRunningLauncher(home, holdMs, calls) {
  await emulatorControl('POST', 'faults', { path: '/api/launcher/verify/poll', slow: { delayMs: holdMs } });
  const child = spawnTree(home, invokeBinary, ['VerifyPoll', '["hold"]', ...calls], {
    env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const port = await waitFor(() => readPort(home), 'the running launcher\'s port file');
  return {
    port,
    lines: async () => {
      await ended;
      return stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
  };
}

// The second start: resolves with its exit code, output and how long it ran.
function secondStart(home, args) {
  const started = Date.now();
  return new Promise((resolve, reject) => {
    execFileTree(home, launcherBinary, args, { env: noDisplay(home), timeout: 20000 }, (error, stdout, stderr) => {
      if (error && typeof error.code !== 'number') return reject(error);
      resolve({ code: error ? error.code : 0, stdout, stderr, ms: Date.now() - started });
    });
  });
}

// A local peer of the hand-off port: sends `bytes` and resolves with how long
// the launcher took to close the connection.
function peer(port, bytes) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const socket = net.connect(port, '127.0.0.1', () => { if (bytes !== null) socket.write(bytes); });
    socket.on('data', () => reject(new Error('the launcher wrote back')));
    socket.on('close', () => resolve(Date.now() - started));
    socket.on('error', reject);
  });
}

describe('hand-off and single instance', () => {
  beforeEach(() => emulatorControl('POST', 'reset'));

  it('a second start with a talvo: link signs the running launcher in and exits', async (t) => {
    const home = await makeHome(t);
    const { token } = await emulatorControl('POST', 'identity/play-tokens', { email: 'staff@talvo.test' });
    const running = await startRunningLauncher(home, 4000,
      ['ConsumeDeepLink', 'ConsumeDeepLink', 'RevalidateStoredToken']);

    const second = await secondStart(home, ['--ignored', `TALVO://signin?token=other&t=${token}`]);
    assert.equal(second.code, 0, second.stderr);
    assert.equal(second.stdout + second.stderr, '');

    const lines = await running.lines();
    assert.deepEqual(lines.filter((l) => l.event), [{ event: 'deep-link:ready', payload: {} }]);
    const calls = lines.filter((l) => l.method);
    assert.equal(calls[1].result.success, true, calls[1].result.error);
    assert.equal(calls[1].result.user.email, 'staff@talvo.test');
    assert.equal(calls[2].result.error, 'no pending deep link', 'a link is redeemed once');
    assert.equal(calls[3].result.user.email, 'staff@talvo.test');
    const [consumed] = (await emulatorControl('GET', 'requests'))
      .filter((r) => r.path === '/api/launcher/play-token/consume');
    assert.deepEqual(JSON.parse(consumed.body), { token }, 'the "t" parameter won over "token"');

    const config = JSON.parse(await readFile(path.join(home, 'Talvo', 'config.json'), 'utf8'));
    assert.equal(config.username, 'Demo Staff');
    assert.equal(config.remember_me, true);
    const log = await readLog(home);
    assert.match(log, / uri: got play-token arg \(len=\d+\)\n/);
    assert.match(log, / handoff: received talvo:\/\/ URI, waking frontend\n/);
    assert.match(log, / handoff: passed the talvo:\/\/ link to the running launcher; exiting\n/);
    assert.ok(!log.includes(token), 'the play token never reaches the log');
  });

  it('a plain second start wakes the running launcher; a refused token is gone after one try', async (t) => {
    const home = await makeHome(t);
    const running = await startRunningLauncher(home, 3000, ['ConsumeDeepLink', 'ConsumeDeepLink']);
    const wake = await secondStart(home, []);
    assert.equal(wake.code, 0, wake.stderr);
    const link = await secondStart(home, ['talvo://signin?t=not-a-real-token']);
    assert.equal(link.code, 0, link.stderr);

    const lines = await running.lines();
    assert.equal(lines.filter((l) => l.event).length, 1, 'only the link wakes the page');
    const [, first, second] = lines.filter((l) => l.method).map((l) => l.result);
    assert.equal(first.error, 'consume failed: invalid_play_token');
    assert.equal(second.error, 'no pending deep link');
    const log = await readLog(home);
    assert.match(log, / handoff: plain wake ping, raising window\n/);
    assert.match(log, / handoff: passed a wake request to the running launcher; exiting\n/);
  });

  it('treats other lines as a wake, and drops a silent peer after two seconds', async (t) => {
    const home = await makeHome(t);
    const running = await startRunningLauncher(home, 4500, []);
    await peer(running.port, 'hello there\n');
    await peer(running.port, 'WAKE\n');
    const silentMs = await peer(running.port, null);
    assert.ok(silentMs >= 1900 && silentMs < 4000, `silent peer dropped after ${silentMs} ms`);
    await running.lines();
    const log = await readLog(home);
    assert.match(log, / handoff: unknown payload, treating as wake: hello there\n/);
    assert.match(log, / handoff: plain wake ping, raising window\n/);
    assert.match(log, / handoff: read: timed out after 2s\n/);
  });

  it('without a running launcher the start opens its own window and sends nothing', async (t) => {
    const home = await makeHome(t);
    // A port file left behind by a launcher that has ended, and another
    // program of this user on that port now.
    const squatter = net.createServer((socket) => { squatter.got.push(socket); socket.resume(); });
    squatter.got = [];
    await new Promise((resolve) => squatter.listen(0, '127.0.0.1', resolve));
    t.after(() => new Promise((resolve) => {
      squatter.got.forEach((socket) => socket.destroy());
      squatter.close(resolve);
    }));
    await mkdir(path.join(home, 'Talvo'));
    await writeFile(path.join(home, 'Talvo', 'handoff.port'), `${squatter.address().port}\n`);

    const alone = await secondStart(home, ['talvo://signin?t=abc']);
    assert.equal(alone.code, 1, 'without a display the window cannot open');
    assert.match(alone.stderr, /^talvo-launcher: shell: cannot open the display\n$/);
    assert.equal(squatter.got.length, 0, 'a start holding the instance lock connects to nobody');
    assert.doesNotMatch(await readLog(home), /handoff: passed/);
  });

  it('a port file of another user\'s listener gets nothing, also while a launcher runs', {
    skip: process.getuid() !== 0 && 'needs root: the listener must run as a second user (setpriv --reuid=65534)',
  }, async (t) => {
    const home = await makeHome(t);
    // The stranger prints its port, then a line for each connection it gets.
    const script = 'const s = require("net").createServer((c) => { process.stdout.write("connection\\n"); c.resume(); });'
      + ' s.listen(0, "127.0.0.1", () => process.stdout.write(s.address().port + "\\n"));';
    const stranger = spawnTree(home, 'setpriv',
      ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', script],
      { cwd: '/', stdio: ['ignore', 'pipe', 'inherit'] });
    let said = '';
    stranger.stdout.on('data', (chunk) => { said += chunk; });
    const port = Number(await waitFor(() => /^\d+\n/.test(said) && said.split('\n')[0], 'the stranger\'s port'));
    await mkdir(path.join(home, 'Talvo'));
    await writeFile(path.join(home, 'Talvo', 'handoff.port'), `${port}\n`);

    const alone = await secondStart(home, ['talvo://signin?t=for-the-stranger']);
    assert.equal(alone.code, 1, alone.stderr);

    // While a launcher runs and holds the lock, a port file that names the
    // stranger still gets it nothing: the start waits for a listener of its
    // own user and hands over once the port file names the real one.
    const running = spawnTree(home, invokeBinary, ['Version', '--wait', '60'], {
      env: { ...process.env, HOME: home }, stdio: 'ignore',
    });
    const realPort = await waitFor(async () => {
      const written = await readPort(home);
      return written !== port && written;
    }, 'the running launcher\'s port');
    await writeFile(path.join(home, 'Talvo', 'handoff.port'), `${port}\n`);
    const waiting = secondStart(home, ['talvo://signin?t=for-the-stranger']);
    await waitFor(async () => (await readLog(home)).includes(
      ` handoff: waiting for the launcher holding the instance lock: not a launcher of this user: port ${port}`
      + ' belongs to uid 65534\n'), 'the start to refuse the stranger');
    await writeFile(path.join(home, 'Talvo', 'handoff.port'), `${realPort}\n`);
    const handedOver = await waiting;
    assert.equal(handedOver.code, 0, handedOver.stderr);
    assert.match(await readLog(home), / handoff: passed the talvo:\/\/ link to the running launcher; exiting\n/);
    assert.equal(running.exitCode, null);

    // A connection of our own as the last one: the stranger reports
    // connections in order, so any made by the starts came before it.
    const sentinel = net.connect(port, '127.0.0.1');
    await waitFor(() => said.includes('connection\n'), 'the stranger to see the sentinel');
    sentinel.destroy();
    assert.equal(said, `${port}\nconnection\n`, 'the starts never connected to the stranger');
  });

  it('a launcher that ends cleanly takes its port file with it', async (t) => {
    const home = await makeHome(t);
    const ran = await invoke(home, ['Version']);
    assert.equal(ran.code, 0, ran.stderr);
    assert.match(await readLog(home), / handoff: listening on 127\.0\.0\.1:\d+\n/);
    await assert.rejects(access(path.join(home, 'Talvo', 'handoff.port')), { code: 'ENOENT' });
  });
});
