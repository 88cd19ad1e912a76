#!/usr/bin/env node
// Makes the emulator's Java runtime archive (lib/runtime-archive.mjs) and
// prints its SHA-256 on one line. The build runs it to learn the development
// build's expected digest of the runtime archive.
//
//   node tools/emulator/make-runtime-archive.mjs OUT.zip [--jdk DIR]

import process from 'node:process';

import { DEFAULT_JDK, ensureRuntimeArchive } from './lib/runtime-archive.mjs';

const args = process.argv.slice(2);
let out = null;
let jdk = DEFAULT_JDK;
for (let i = 0; i < args.length; i += 1) {
  if (args[i] === '--jdk' && args[i + 1]) {
    jdk = args[i + 1];
    i += 1;
  } else if (!args[i].startsWith('--') && out === null) {
    out = args[i];
  } else {
    out = null;
    break;
  }
}
if (out === null) {
  process.stderr.write('usage: node tools/emulator/make-runtime-archive.mjs OUT.zip [--jdk DIR]\n');
  process.exit(2);
}
try {
  const archive = await ensureRuntimeArchive(out, { jdk });
  process.stdout.write(`${archive.sha256}\n`);
} catch (err) {
  process.stderr.write(`make-runtime-archive: ${err.message}\n`);
  process.exit(1);
}
