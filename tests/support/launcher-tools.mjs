// Helpers for tests that drive the launcher's programs: where the build put
// them, a fresh home directory per test, and talvo-invoke with its JSON lines.
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.TALVO_BUILD_DIR || path.join(repoRoot, 'build');
export const invokeBinary = path.join(buildDir, 'tools', 'talvo-invoke');
export const launcherBinary = path.join(buildDir, 'app', 'talvo-launcher');

export async function makeHome(t) {
  const home = await mkdtemp(path.join(tmpdir(), 'talvo-test-home-'));
  t.after(() => rm(home, { recursive: true, force: true }));
  return home;
}

// Runs talvo-invoke with HOME set to `home`; resolves with the exit code, the
// parsed stdout lines and stderr. Every stdout line must be JSON.
export function invoke(home, args, { env = {}, timeoutMs = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    execFile(invokeBinary, args, { env: { ...process.env, HOME: home, ...env }, timeout: timeoutMs },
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
    const child = spawn(invokeBinary, args, { env: { ...process.env, HOME: home, ...env } });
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
