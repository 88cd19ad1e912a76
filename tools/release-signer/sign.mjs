#!/usr/bin/env node
// Signs a client release: writes the four release files into OUTDIR and prints the
// launcher document's "client" block (JSON) on stdout.
//
//   node tools/release-signer/sign.mjs --client Talvo.jar --version 1.2.3.4 \
//        --key-dir KEYDIR --out OUTDIR [--origin https://api.talvo.gg] \
//        [--source-revision HEX40] [--released-at RFC3339] \
//        [--minimum-launcher-version 3.10] [--protection FILE]
//
// KEYDIR holds a key made by keygen.mjs. --protection names a JSON file with the
// obfuscator's digests (configuration_sha256, report_sha256, mapping_sha256,
// raw_sha256); without it the release carries development stand-ins and says so on
// stderr. OUTDIR must not exist yet: a release is never written over another one.

import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';

import { loadReleaseKey } from './lib/keys.mjs';
import { buildRelease } from './lib/release.mjs';

const USAGE = 'usage: node tools/release-signer/sign.mjs --client FILE --version A.B.C.D --key-dir DIR --out DIR '
  + '[--origin URL] [--source-revision HEX40] [--released-at TIME] [--minimum-launcher-version V] [--protection FILE]';
const OPTIONS = new Set(['--client', '--version', '--key-dir', '--out', '--origin', '--source-revision',
  '--released-at', '--minimum-launcher-version', '--protection']);
const REQUIRED = ['--client', '--version', '--key-dir', '--out'];

function parseArgs(argv) {
  const values = new Map();
  for (let i = 0; i < argv.length; i += 2) {
    if (!OPTIONS.has(argv[i])) return { error: `unknown argument: ${argv[i]}` };
    if (argv[i + 1] === undefined) return { error: `${argv[i]} needs a value` };
    if (values.has(argv[i])) return { error: `${argv[i]} given twice` };
    values.set(argv[i], argv[i + 1]);
  }
  const missing = REQUIRED.find((name) => !values.has(name));
  return missing ? { error: `${missing} is required` } : { values };
}

function main() {
  const parsed = parseArgs(process.argv.slice(2));
  if (parsed.error) {
    process.stderr.write(`sign: ${parsed.error}\n${USAGE}\n`);
    process.exit(2);
  }
  const get = (name) => parsed.values.get(name);
  const protection = get('--protection') ? JSON.parse(fs.readFileSync(get('--protection'), 'utf8')) : undefined;
  if (!protection) process.stderr.write('sign: no --protection given; using development stand-in digests\n');
  const release = buildRelease({
    client: fs.readFileSync(get('--client')),
    version: get('--version'),
    key: loadReleaseKey(get('--key-dir')),
    origin: get('--origin'),
    sourceRevision: get('--source-revision'),
    releasedAt: get('--released-at'),
    minimumLauncherVersion: get('--minimum-launcher-version'),
    protection,
  });
  const out = get('--out');
  fs.mkdirSync(path.dirname(path.resolve(out)), { recursive: true });
  fs.mkdirSync(out);
  for (const [name, bytes] of Object.entries(release.files)) {
    fs.writeFileSync(path.join(out, name), bytes, { flag: 'wx', mode: 0o644 });
  }
  process.stdout.write(`${JSON.stringify(release.client)}\n`);
}

try {
  main();
} catch (err) {
  process.stderr.write(`sign: ${err.message}\n`);
  process.exit(1);
}
