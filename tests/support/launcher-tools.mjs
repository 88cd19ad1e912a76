// Helpers for tests that drive the launcher's programs: where the build put
// them, a fresh home directory per test, the process trees started in it,
// and talvo-invoke with its JSON lines.
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.TALVO_BUILD_DIR || path.join(repoRoot, 'build');
export const invokeBinary = path.join(buildDir, 'tools', 'talvo-invoke');
export const launcherBinary = path.join(buildDir, 'app', 'talvo-launcher');

// Every program a test starts in a home runs as the leader of a process
// group of its own (a session, so it keeps no terminal either); whatever it
// starts in turn (WebKit's web and network processes, a game) stays in that
// group. The home is removed only after every such group has ended.
const treesByHome = new Map();

function track(home, child) {
  if (!treesByHome.has(home)) treesByHome.set(home, new Set());
  treesByHome.get(home).add(child);
  child.exited = new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once('exit', () => resolve());
  });
  return child;
}

// Starts `file` in `home`'s process trees, like child_process.spawn.
export function spawnTree(home, file, args, options = {}) {
  return track(home, spawn(file, args, { ...options, detached: true }));
}

// Like child_process.execFile, started in `home`'s process trees.
export function execFileTree(home, file, args, options, callback) {
  return track(home, execFile(file, args, { ...options, detached: true }, callback));
}

// The live (not yet ended, zombies count as ended) processes of group `pgid`.
async function groupMembers(pgid) {
  const members = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    // Fields after the command name, which may hold blanks and parentheses.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) === pgid && fields[0] !== 'Z' && fields[0] !== 'X') members.push(Number(entry));
  }
  return members;
}

// Ends `child` and everything it started: SIGKILL to its whole process
// group, then waits until the child has been reaped and no process of the
// group is left. Rejects when something outlives `timeoutMs`.
export async function endTree(child, { timeoutMs = 15000 } = {}) {
  const pgid = child.pid;
  if (pgid === undefined) return;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      process.kill(-pgid, 'SIGKILL');
    } catch (error) {
      if (error.code !== 'ESRCH') throw error;
    }
    await child.exited;
    const left = await groupMembers(pgid);
    if (left.length === 0) return;
    if (Date.now() > deadline) throw new Error(`processes ${left.join(', ')} of group ${pgid} outlived SIGKILL`);
    await new Promise((resolve) => { setTimeout(resolve, 20); });
  }
}

// Ends every process tree started in `home` and waits for them.
export async function endTrees(home) {
  const trees = treesByHome.get(home) ?? new Set();
  treesByHome.delete(home);
  await Promise.all([...trees].map((child) => endTree(child)));
}

// A test's own home directory; when the test ends, every process tree
// started in it is ended and waited for before the directory goes.
export async function makeHome(t) {
  const home = await mkdtemp(path.join(tmpdir(), 'talvo-test-home-'));
  t.after(async () => {
    await endTrees(home);
    await rm(home, { recursive: true, force: true });
  });
  return home;
}

// If the test runner itself is ending, no tree may outlive it.
process.once('exit', () => {
  for (const trees of treesByHome.values()) {
    for (const child of trees) {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
  }
});

// Runs talvo-invoke with HOME set to `home`; resolves with the exit code, the
// parsed stdout lines and stderr. Every stdout line must be JSON.
export function invoke(home, args, { env = {}, timeoutMs = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    execFileTree(home, invokeBinary, args, { env: { ...process.env, HOME: home, ...env }, timeout: timeoutMs },
      (error, stdout, stderr) => {
        if (error && typeof error.code !== 'number') return reject(error);
        const lines = stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
        resolve({ code: error ? error.code : 0, lines, stderr });
      });
  });
}

// Runs talvo-invoke like invoke() but ends it (SIGTERM) as soon as `until`
// holds for the lines printed so far, for calls whose effects come later as
// events (give it a long --wait). `until` is asked after every output and
// every 100 ms, so it may also look at files. Resolves with { lines, stderr };
// rejects when the program ends or `timeoutMs` passes first.
export function invokeUntil(home, args, until, { env = {}, timeoutMs = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawnTree(home, invokeBinary, args, { env: { ...process.env, HOME: home, ...env } });
    const lines = [];
    let pending = '';
    let stderr = '';
    let done = false;
    const finish = (error) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      clearInterval(poll);
      child.kill(error ? 'SIGKILL' : 'SIGTERM');
      if (error) reject(Object.assign(error, { lines, stderr }));
      else resolve({ lines, stderr });
    };
    const timer = setTimeout(() => finish(new Error(`talvo-invoke ${args[0]}: not done within ${timeoutMs} ms`)),
      timeoutMs);
    const poll = setInterval(() => { if (until(lines)) finish(null); }, 100);
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.stdout.on('data', (chunk) => {
      pending += chunk;
      const complete = pending.split('\n');
      pending = complete.pop();
      for (const line of complete.filter(Boolean)) lines.push(JSON.parse(line));
      if (!done && until(lines)) finish(null);
    });
    child.on('exit', (code) => finish(new Error(`talvo-invoke ended (${code}) before it was done: ${stderr}`)));
  });
}
