// Stand-in game clients: small Java archives whose META-INF/MANIFEST.MF names the
// version they claim to be, which is all the launcher reads from a client before a
// real one exists. Built with the `zip` tool; every file gets one fixed time stamp, so
// one version always gives the same bytes (a republished release only differs when a
// test makes it differ).

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const FIXED_TIME = new Date('2025-01-01T00:00:00Z');
const cache = new Map();

function manifestText(implementationVersion) {
  const lines = ['Manifest-Version: 1.0', 'Implementation-Title: Talvo'];
  if (implementationVersion !== null) lines.push(`Implementation-Version: ${implementationVersion}`);
  lines.push('Created-By: Talvo services emulator', '', '');
  return lines.join('\r\n');
}

// The archive's bytes. implementationVersion null leaves the Implementation-Version
// line out.
export function makeClientArchive(implementationVersion) {
  const cacheKey = JSON.stringify(implementationVersion);
  if (cache.has(cacheKey)) return cache.get(cacheKey);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-emulator-jar-'));
  try {
    const files = {
      'META-INF/MANIFEST.MF': manifestText(implementationVersion),
      'talvo/client.txt': `Talvo stand-in client ${implementationVersion ?? '(no version)'}\n`,
    };
    for (const [name, text] of Object.entries(files)) {
      const file = path.join(dir, name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, text);
      fs.utimesSync(file, FIXED_TIME, FIXED_TIME);
    }
    // -X: no extra attributes (uid, gid, extended times); -D: no directory entries.
    const result = spawnSync('zip', ['-q', '-X', '-D', 'client.jar', ...Object.keys(files)], { cwd: dir });
    if (result.error) throw new Error(`the zip tool is needed to build stand-in clients: ${result.error.message}`);
    if (result.status !== 0) throw new Error(`zip failed: ${result.stderr.toString().trim()}`);
    const bytes = fs.readFileSync(path.join(dir, 'client.jar'));
    cache.set(cacheKey, bytes);
    return bytes;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
