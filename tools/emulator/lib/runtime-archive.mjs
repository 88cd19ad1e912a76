// The Java runtime archive the emulator serves at /runtimes/jre-linux-x64.zip,
// made from the machine's own JDK: a runtime of just the java.base module
// (jlink), enough for `java -version` and small programs, under one top
// directory "jdk-<version>-jre" as the real archives have, zipped with Info-ZIP
// so every entry keeps its Unix permission bits.
//
// The archive is deterministic: the same JDK gives the same bytes (sorted
// entries, fixed time stamps, no extra fields, UTC), so the build (which
// records its SHA-256 as the development build's expected digest) and an
// emulator that has to make it again agree on the digest. It is made once and
// reused while its recipe and the JDK stay the same: "<zip>.json" records
// both with the digest and size, "<zip>.sha256" the digest in sha256sum form.

import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const DEFAULT_JDK = '/usr/lib/jvm/default-java';
export const RUNTIME_ARCHIVE_NAME = 'jre-linux-x64.zip';
// Changing how the archive is made changes this, so old archives are made again.
const RECIPE = 'jlink java.base strip-debug; zip -X sorted; mtime 2024-01-01T00:00:00Z; v1';
const FIXED_TIME = new Date('2024-01-01T00:00:00Z');

// "jdk-17.0.15+6-jre" from the JDK's release file (JAVA_RUNTIME_VERSION up to
// the vendor suffix), else from JAVA_VERSION.
export function topDirectoryName(releaseText) {
  const field = (name) => new RegExp(`^${name}="([^"]*)"`, 'm').exec(releaseText)?.[1];
  const version = (field('JAVA_RUNTIME_VERSION') ?? field('JAVA_VERSION') ?? 'unknown').split('-')[0];
  return `jdk-${version}-jre`;
}

function sha256File(file) {
  return new Promise((resolve, reject) => {
    const hash = createHash('sha256');
    fs.createReadStream(file).on('error', reject).on('data', (d) => hash.update(d))
      .on('end', () => resolve(hash.digest('hex')));
  });
}

// Every path below `dir`, relative, sorted; directories end with "/".
function listTree(dir) {
  const out = [];
  const walk = (relative) => {
    for (const entry of fs.readdirSync(path.join(dir, relative), { withFileTypes: true })) {
      const name = path.posix.join(relative, entry.name);
      if (entry.isSymbolicLink()) throw new Error(`runtime holds a symbolic link: ${name}`);
      if (entry.isDirectory()) {
        out.push(`${name}/`);
        walk(name);
      } else {
        out.push(name);
      }
    }
  };
  walk('');
  return out.sort();
}

function readRecord(recordFile) {
  try {
    return JSON.parse(fs.readFileSync(recordFile, 'utf8'));
  } catch {
    return null;
  }
}

async function build(out, jdk, top) {
  const work = fs.mkdtempSync(path.join(path.dirname(out), '.runtime-archive-'));
  try {
    const home = path.join(work, top);
    await run(path.join(jdk, 'bin', 'jlink'), ['--add-modules', 'java.base', '--strip-debug', '--no-man-pages',
      '--no-header-files', '--output', home]);
    const entries = [`${top}/`, ...listTree(home).map((name) => `${top}/${name}`)];
    for (const name of entries) fs.utimesSync(path.join(work, name), FIXED_TIME, FIXED_TIME);
    fs.utimesSync(home, FIXED_TIME, FIXED_TIME);
    const partial = path.join(work, 'archive.zip');
    await new Promise((resolve, reject) => {
      // -X: no extra fields (owners, extended times); -D is not given, so the
      // listed directories get entries of their own.
      const child = execFile('zip', ['-X', '-q', '-@', partial], { cwd: work, env: { ...process.env, TZ: 'UTC' } },
        (err) => (err ? reject(err) : resolve()));
      child.stdin.end(`${entries.join('\n')}\n`);
    });
    fs.renameSync(partial, out);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// Makes `out` unless an archive of the same recipe and JDK is already there.
// Resolves with { path, sha256, size, top }.
export async function ensureRuntimeArchive(out, { jdk = DEFAULT_JDK } = {}) {
  const release = fs.readFileSync(path.join(jdk, 'release'), 'utf8');
  const top = topDirectoryName(release);
  const recordFile = `${out}.json`;
  const wanted = { recipe: RECIPE, jdk: fs.realpathSync(jdk), release };
  const record = readRecord(recordFile);
  if (record && record.recipe === wanted.recipe && record.jdk === wanted.jdk && record.release === release &&
      fs.existsSync(out) && fs.statSync(out).size === record.size) {
    return { path: out, sha256: record.sha256, size: record.size, top };
  }
  fs.mkdirSync(path.dirname(out), { recursive: true });
  await build(out, jdk, top);
  const sha256 = await sha256File(out);
  const size = fs.statSync(out).size;
  fs.writeFileSync(recordFile, `${JSON.stringify({ ...wanted, sha256, size, top }, null, 2)}\n`);
  fs.writeFileSync(`${out}.sha256`, `${sha256}  ${path.basename(out)}\n`);
  return { path: out, sha256, size, top };
}
