// Helpers for tests that drive the launcher's programs: where the build put
// them, a fresh home directory per test, and talvo-invoke with its JSON lines.
import { execFile } from 'node:child_process';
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
