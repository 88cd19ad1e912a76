// The benchmark's own desktop and services, each started in the run's home
// (tests/support/launcher-tools.mjs), so ending the home's process trees ends
// every one of them and waits for it (and the groups noted below take the
// launcher's own process group): a virtual display like the window
// tests' (tests/support/gui-session.sh: 1280x800x24, no TCP, a cookie of
// its own), and the services emulator on the build's connect-to port.
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { spawnTree } from '../../tests/support/launcher-tools.mjs';
import { processTree } from '../startup/process_tree.mjs';

const run = promisify(execFile);
const emulatorScript = fileURLToPath(new URL('../../tools/emulator/server.mjs', import.meta.url));
const START_TIMEOUT_MS = 20000;

// Resolves with the text `child` printed on `stream` once `pattern` matches
// it; rejects when the child ends or the time is up first.
function printed(child, stream, pattern, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => finish(new Error(`${what} did not start within ${START_TIMEOUT_MS} ms: ${text}`)),
      START_TIMEOUT_MS);
    const onExit = (code, signal) => finish(new Error(`${what} ended (${signal ?? code}) before it started: ${text}`));
    const onData = (chunk) => {
      text += chunk;
      const match = pattern.exec(text);
      if (match) finish(null, match);
    };
    function finish(error, match) {
      clearTimeout(timer);
      child.off('exit', onExit);
      stream.off('data', onData);
      if (error) reject(error);
      else resolve(match);
    }
    child.once('exit', onExit);
    stream.on('data', onData);
  });
}

// Starts Xvfb in `home`; resolves with the DISPLAY and XAUTHORITY values.
// The server reads every cookie of its authority file whatever display it
// names, so one cookie is written before it picks its display (-displayfd).
export async function startDisplay(home) {
  const auth = path.join(home, 'Xauthority');
  const cookie = randomBytes(16).toString('hex');
  await run('xauth', ['-q', '-f', auth, 'add', ':0', '.', cookie]);
  const server = spawnTree(home, 'Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-auth', auth],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const [, number] = await printed(server, server.stdio[3], /^(\d+)\n/, 'Xvfb');
  await run('xauth', ['-q', '-f', auth, 'add', `:${number}`, '.', cookie]);
  return { DISPLAY: `:${number}`, XAUTHORITY: auth };
}

async function portInUse(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

// Starts the services emulator on `port` with the build's state directory
// (whose CA the development launcher trusts); refuses a port that is taken,
// which is what the emulator tests' own emulator would hold.
export async function startEmulator(home, { port, stateDir }) {
  if (await portInUse(port)) throw new Error(`port ${port} is in use: stop the emulator tests' emulator first`);
  const emulator = spawnTree(home, process.execPath, [emulatorScript, '--port', String(port), '--state-dir', stateDir],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  emulator.stderr.resume();
  await printed(emulator, emulator.stdout, /emulator: listening on /, 'the services emulator');
  emulator.stdout.resume();
  return emulator;
}

// WebKitWebDriver starts the launcher in a process group of its own, which
// the home's process trees don't cover, and once the driver has gone the
// launcher's processes no longer descend from this one. So the groups under
// `root` are noted while the tree is whole, and ended and waited for later.
export function processGroupsUnder(root) {
  const own = groupOf(root);
  return new Set(processTree(root).map(groupOf).filter((group) => group !== null && group !== own));
}

// The fields after the command name (which may hold blanks and ")"), or null
// once the process has gone.
function statFields(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

function groupOf(pid) {
  const fields = statFields(pid);
  return fields ? Number(fields[2]) : null;
}

function liveMembers(groups) {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).filter((pid) => {
    const fields = statFields(pid);
    return fields !== null && groups.has(Number(fields[2])) && fields[0] !== 'Z' && fields[0] !== 'X';
  });
}

// SIGKILL to every group, then waits until none of their processes is left.
export async function endGroups(groups, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    for (const group of groups) {
      try {
        process.kill(-group, 'SIGKILL');
      } catch (error) {
        if (error.code !== 'ESRCH') throw error;
      }
    }
    const left = liveMembers(groups);
    if (left.length === 0) return;
    if (Date.now() > deadline) throw new Error(`processes ${left.join(', ')} outlived SIGKILL`);
    await new Promise((resolve) => { setTimeout(resolve, 20); });
  }
}
