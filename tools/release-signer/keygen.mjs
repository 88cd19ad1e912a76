#!/usr/bin/env node
// Makes a release signing key pair in OUTDIR, or keeps the one already there.
//
//   node tools/release-signer/keygen.mjs OUTDIR
//
// Prints the key id and the base64 public key, one per line: the two build settings
// (TALVO_RELEASE_KEY_ID, TALVO_RELEASE_PUBLIC_KEY) of a launcher that trusts the key.
// The development build runs it at configure time; release keys are made and kept by
// whoever publishes releases, never by a build.

import process from 'node:process';

import { ensureReleaseKey } from './lib/keys.mjs';

const args = process.argv.slice(2);
if (args.length !== 1 || args[0].startsWith('-')) {
  process.stderr.write('usage: node tools/release-signer/keygen.mjs OUTDIR\n');
  process.exit(2);
}
try {
  const key = ensureReleaseKey(args[0]);
  process.stdout.write(`${key.keyId}\n${key.publicKeyBase64}\n`);
} catch (err) {
  process.stderr.write(`keygen: ${err.message}\n`);
  process.exit(1);
}
