// Game clients for the emulator's releases. Every file gets one fixed time stamp, so
// one version always gives the same bytes (a republished release only differs when a
// test makes it differ). Two kinds, both Java archives whose META-INF/MANIFEST.MF names
// the version they claim to be, which is what the launcher reads from a client:
//
// - the stand-in game client (tools/stand-in-client), runnable: a Play against the
//   emulator starts it, and it talks to the launcher's bridge. Its classes are compiled
//   once per source digest with the machine's JDK and kept in the system's temporary
//   directory, shared by every emulator;
// - a placeholder that only carries the manifest and a text file, for tests that need
//   a small archive and never run it.
//
// Either can be padded to a real client's size with one stored entry of incompressible
// bytes (a fixed key stream, so the bytes never change). Both are packed with the `zip`
// tool.

import { createCipheriv, createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { DEFAULT_JDK } from './runtime-archive.mjs';

const FIXED_TIME = new Date('2025-01-01T00:00:00Z');
const STAND_IN_SOURCES = fileURLToPath(new URL('../../stand-in-client/src/', import.meta.url));
const STAND_IN_MAIN = 'talvo.standin.Main';
const PADDING_ENTRY = 'talvo/padding.bin';
const cache = new Map();

function manifestText(implementationVersion, extraLines = []) {
  const lines = ['Manifest-Version: 1.0', ...extraLines, 'Implementation-Title: Talvo'];
  if (implementationVersion !== null) lines.push(`Implementation-Version: ${implementationVersion}`);
  lines.push('Created-By: Talvo services emulator', '', '');
  return lines.join('\r\n');
}

// The tools run while the event loop waits for them, so a tool that hangs would
// silence every client of the emulator; past this it is killed and its request fails.
const TOOL_TIMEOUT_MS = 120_000;

function run(command, args, options, what) {
  const result = spawnSync(command, args, { ...options, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'],
    timeout: TOOL_TIMEOUT_MS, killSignal: 'SIGKILL' });
  if (result.error?.code === 'ETIMEDOUT') throw new Error(`${what}: ${command} did not finish in ${TOOL_TIMEOUT_MS} ms`);
  if (result.error) throw new Error(`${what}: ${command}: ${result.error.message}`);
  if (result.status !== 0) throw new Error(`${what} failed: ${(result.stderr || result.stdout).trim()}`);
}

// Every file below `dir`, relative with "/" separators, sorted.
function filesBelow(dir, relative = '') {
  return fs.readdirSync(path.join(dir, relative), { withFileTypes: true }).flatMap((entry) => {
    const name = path.posix.join(relative, entry.name);
    return entry.isDirectory() ? filesBelow(dir, name) : [name];
  }).sort();
}

// `size` bytes that no compressor can shrink, the same every time: AES-128-CTR's key
// stream under a fixed key, written in slices.
function writePadding(file, size) {
  const cipher = createCipheriv('aes-128-ctr', Buffer.alloc(16), Buffer.alloc(16));
  const zeros = Buffer.alloc(1024 * 1024);
  const fd = fs.openSync(file, 'w');
  try {
    for (let left = size; left > 0; left -= zeros.length) {
      fs.writeSync(fd, cipher.update(zeros.subarray(0, Math.min(left, zeros.length))));
    }
  } finally {
    fs.closeSync(fd);
  }
}

// Packs `files` ({name: text or Buffer}), the files named in `copied` from
// `copiedFrom` and `paddingBytes` of padding (stored, not compressed) into one
// archive, manifest first.
function zipArchive(files, { copiedFrom = null, copied = [], paddingBytes = 0 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-emulator-jar-'));
  try {
    for (const [name, bytes] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
      fs.writeFileSync(path.join(dir, name), bytes);
    }
    for (const name of copied) {
      fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
      fs.copyFileSync(path.join(copiedFrom, name), path.join(dir, name));
    }
    const names = [...Object.keys(files), ...copied];
    if (paddingBytes > 0) {
      fs.mkdirSync(path.dirname(path.join(dir, PADDING_ENTRY)), { recursive: true });
      writePadding(path.join(dir, PADDING_ENTRY), paddingBytes);
      names.push(PADDING_ENTRY);
    }
    for (const name of names) fs.utimesSync(path.join(dir, name), FIXED_TIME, FIXED_TIME);
    // -X: no extra attributes (uid, gid, extended times); -D: no directory entries;
    // -n: the padding is stored as it is.
    run('zip', ['-q', '-X', '-D', '-n', '.bin', 'client.jar', ...names], { cwd: dir },
      'the zip tool is needed to build clients');
    return fs.readFileSync(path.join(dir, 'client.jar'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Made once per kind and version; padded archives are made again each time rather
// than held in memory.
function remembered(key, paddingBytes, make) {
  if (paddingBytes > 0) return make();
  if (!cache.has(key)) cache.set(key, make());
  return cache.get(key);
}

// The placeholder archive's bytes. implementationVersion null leaves the
// Implementation-Version line out.
export function makeClientArchive(implementationVersion, { paddingBytes = 0 } = {}) {
  return remembered(`placeholder ${JSON.stringify(implementationVersion)}`, paddingBytes, () => zipArchive({
    'META-INF/MANIFEST.MF': manifestText(implementationVersion),
    'talvo/client.txt': `Talvo stand-in client ${implementationVersion ?? '(no version)'}\n`,
  }, { paddingBytes }));
}

function javac() {
  const bundled = path.join(DEFAULT_JDK, 'bin', 'javac');
  return fs.existsSync(bundled) ? bundled : 'javac';
}

// The directory of the stand-in's compiled classes, compiled when no emulator has
// compiled these sources yet. The runtime the emulator serves is made from the same
// JDK (java.base only, which is all the stand-in uses).
function standInClasses() {
  const sources = filesBelow(STAND_IN_SOURCES).filter((name) => name.endsWith('.java'));
  const digest = createHash('sha256');
  for (const name of sources) digest.update(name).update('\0').update(fs.readFileSync(path.join(STAND_IN_SOURCES, name)));
  const classes = path.join(os.tmpdir(), `talvo-standin-classes-${digest.digest('hex').slice(0, 16)}`);
  if (fs.existsSync(classes)) return classes;
  const staging = fs.mkdtempSync(`${classes}.staging-`);
  try {
    run(javac(), ['--release', '17', '-encoding', 'UTF-8', '-d', staging,
      ...sources.map((name) => path.join(STAND_IN_SOURCES, name))], {},
    'the JDK\'s javac is needed to build the stand-in game client');
    try {
      fs.renameSync(staging, classes);
    } catch (err) {
      // Another emulator finished the same compilation first.
      if (!fs.existsSync(classes)) throw err;
    }
  } finally {
    fs.rmSync(staging, { recursive: true, force: true });
  }
  return classes;
}

// The runnable stand-in game client's bytes for a version; null leaves the
// Implementation-Version line out.
export function makeStandInClient(implementationVersion, { paddingBytes = 0 } = {}) {
  return remembered(`stand-in ${JSON.stringify(implementationVersion)}`, paddingBytes, () => {
    const classes = standInClasses();
    return zipArchive(
      { 'META-INF/MANIFEST.MF': manifestText(implementationVersion, [`Main-Class: ${STAND_IN_MAIN}`]) },
      { copiedFrom: classes, copied: filesBelow(classes), paddingBytes },
    );
  });
}
