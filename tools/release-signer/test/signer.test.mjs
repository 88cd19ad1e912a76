import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash, createPublicKey, verify } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { canonicalJson } from '../lib/canonical-json.mjs';
import { ensureReleaseKey, generateReleaseKey, loadReleaseKey } from '../lib/keys.mjs';
import { ARTIFACT_PREFIX, FILES, MANIFEST_PREFIX, artifactPayload, buildRelease } from '../lib/release.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const KEYGEN = path.join(HERE, '..', 'keygen.mjs');
const SIGN = path.join(HERE, '..', 'sign.mjs');
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const verifies = (key, prefix, message, signature) =>
  verify(null, Buffer.concat([prefix, Buffer.from(message)]), key.publicKey, signature);

describe('canonical JSON writer', () => {
  const cases = [
    ['sorts keys by UTF-8 bytes, not UTF-16 units', { '\u{1F600}': 1, '\uFFFF': 2, z: 3, é: 4, B: 5, a: 6 },
      '{"B":5,"a":6,"z":3,"é":4,"\uFFFF":2,"\u{1F600}":1}'],
    ['sorts nested objects and keeps array order', { b: [{ y: 1, x: 2 }, 3, 1], a: {} }, '{"a":{},"b":[{"x":2,"y":1},3,1]}'],
    ['writes the short escapes', '" \\ \b \t \n \f \r', '"\\" \\\\ \\b \\t \\n \\f \\r"'],
    ['writes other control characters as lower-case \\u00XX', '\u0000\u001f\u000b', '"\\u0000\\u001f\\u000b"'],
    ['escapes <, > and &', '<a&b>', '"\\u003ca\\u0026b\\u003e"'],
    ['escapes U+2028 and U+2029', '\u2028\u2029', '"\\u2028\\u2029"'],
    ['leaves non-ASCII, DEL and the solidus alone', 'grüß/€\u007f🎮', '"grüß/€\u007f🎮"'],
    ['writes a lone surrogate as \\ufffd', 'a\ud800b', '"a\\ufffdb"'],
    ['writes literals and integers', [true, false, null, 0, -5, 9007199254740991, 12345678901234567890n],
      '[true,false,null,0,-5,9007199254740991,12345678901234567890]'],
    ['leaves out undefined members', { a: 1, b: undefined }, '{"a":1}'],
  ];
  for (const [name, value, text] of cases) {
    it(name, () => assert.equal(canonicalJson(value), `${text}\n`));
  }

  it('refuses numbers it cannot write exactly', () => {
    for (const value of [1.5, 2 ** 53, NaN, Infinity]) assert.throws(() => canonicalJson({ n: value }), TypeError);
  });
});

describe('release keys', () => {
  let dir;
  before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-signer-test-')); });
  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  it('make a key directory once and keep it', () => {
    const keyDir = path.join(dir, 'keys', 'release');
    const first = ensureReleaseKey(keyDir);
    assert.match(first.keyId, /^talvo-release-[0-9]{8}-[0-9a-f]{12}$/);
    assert.equal(first.keyId.length, 35);
    assert.match(first.publicKeyBase64, /^[A-Za-z0-9+/]{43}=$/);
    assert.equal(fs.statSync(path.join(keyDir, 'private-key.pem')).mode & 0o777, 0o600);
    const again = ensureReleaseKey(keyDir);
    assert.equal(again.keyId, first.keyId);
    assert.equal(again.publicKeyBase64, first.publicKeyBase64);
    assert.deepEqual(fs.readdirSync(path.dirname(keyDir)), ['release'], 'no scratch directory is left');
  });

  it('name a key by its date and public key', () => {
    const key = generateReleaseKey(new Date('2031-07-04T10:00:00Z'));
    const fingerprint = sha256(Buffer.from(key.publicKeyBase64, 'base64')).slice(0, 12);
    assert.equal(key.keyId, `talvo-release-20310704-${fingerprint}`);
  });

  it('refuse a directory whose files disagree', () => {
    const keyDir = path.join(dir, 'mixed');
    ensureReleaseKey(keyDir);
    fs.writeFileSync(path.join(keyDir, 'public-key'), `${generateReleaseKey().publicKeyBase64}\n`);
    assert.throws(() => ensureReleaseKey(keyDir), /does not belong/);
    fs.rmSync(path.join(keyDir, 'key-id'));
    assert.throws(() => loadReleaseKey(keyDir), /ENOENT/);
  });

  it('are printed by keygen as the two build settings', () => {
    const keyDir = path.join(dir, 'cli');
    const [keyId, publicKey] = execFileSync(process.execPath, [KEYGEN, keyDir], { encoding: 'utf8' }).trim().split('\n');
    const key = loadReleaseKey(keyDir);
    assert.equal(keyId, key.keyId);
    assert.equal(publicKey, key.publicKeyBase64);
    assert.equal(spawnSync(process.execPath, [KEYGEN]).status, 2);
  });
});

describe('release building', () => {
  const key = generateReleaseKey();
  const client = Buffer.from('PK\u0003\u0004 stand-in client archive');
  const release = buildRelease({ client, version: '2.0.0.3', key, releasedAt: '2025-05-05T05:05:05Z' });
  const manifestText = release.files[FILES.manifest].toString('utf8');
  const manifest = JSON.parse(manifestText);

  it('writes a canonical manifest with the release identity', () => {
    assert.equal(manifestText, canonicalJson(manifest));
    const digest = sha256(client);
    assert.equal(manifest.schema, 2);
    assert.equal(manifest.release_id, `talvo-client-2.0.0.3-${digest.slice(0, 16)}`);
    assert.equal(manifest.key_id, key.keyId);
    assert.equal(manifest.minimum_launcher_version, '3.10');
    assert.deepEqual(manifest.artifact, {
      filename: 'Talvo.jar',
      url: 'https://api.talvo.test/client-releases/2.0.0.3/artifacts/Talvo.jar',
      size: client.length,
      sha256: digest,
      signature: 'Talvo.jar.ed25519',
      signature_url: 'https://api.talvo.test/client-releases/2.0.0.3/artifacts/Talvo.jar.ed25519',
      signature_sha256: sha256(release.files[FILES.artifactSignature]),
    });
    assert.equal(manifest.protection.protected_sha256, digest);
    assert.notEqual(manifest.protection.raw_sha256, digest);
    assert.match(manifest.source_revision, /^[a-f0-9]{40}$/);
  });

  it('signs the manifest and the artifact identity under their own prefixes', () => {
    const manifestSignature = release.files[FILES.manifestSignature];
    const artifactSignature = release.files[FILES.artifactSignature];
    assert.equal(manifestSignature.length, 64);
    assert.equal(artifactSignature.length, 64);
    assert.ok(verifies(key, MANIFEST_PREFIX, manifestText, manifestSignature));
    assert.ok(!verifies(key, ARTIFACT_PREFIX, manifestText, manifestSignature));
    const payload = artifactPayload({
      sha256: sha256(client), size: client.length, sourceRevision: manifest.source_revision, version: '2.0.0.3',
    });
    assert.equal(payload, `{"filename":"Talvo.jar","product":"Talvo","sha256":"${sha256(client)}","size":${client.length},`
      + `"source_revision":"${manifest.source_revision}","version":"2.0.0.3"}\n`);
    assert.ok(verifies(key, ARTIFACT_PREFIX, payload, artifactSignature));
  });

  it('announces the release in the launcher document block', () => {
    assert.deepEqual(release.client, {
      version: '2.0.0.3',
      url: manifest.artifact.url,
      sha256: manifest.artifact.sha256,
      size: client.length,
      manifest_url: 'https://api.talvo.test/client-releases/2.0.0.3/artifacts/Talvo.jar.release.json',
      manifest_signature_url: 'https://api.talvo.test/client-releases/2.0.0.3/artifacts/Talvo.jar.release.json.ed25519',
    });
  });

  it('gives the same bytes for the same inputs', () => {
    const again = buildRelease({ client, version: '2.0.0.3', key, releasedAt: '2025-05-05T05:05:05Z' });
    for (const name of Object.values(FILES)) assert.deepEqual(again.files[name], release.files[name], name);
  });

  it('refuses what no release can be', () => {
    assert.throws(() => buildRelease({ client, version: '2.0.3', key }), /four numeric parts/);
    assert.throws(() => buildRelease({ client: Buffer.alloc(0), version: '2.0.0.3', key }), /empty/);
    assert.throws(() => buildRelease({ client, version: '2.0.0.3', key, sourceRevision: 'HEAD' }), /40 hex/);
    assert.throws(() => buildRelease({ client, version: '2.0.0.3', key, protection: { raw_sha256: 'x' } }), /SHA-256/);
  });
});

describe('sign.mjs', () => {
  let dir;
  before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-signer-cli-')); });
  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  it('writes the four files and prints the client block', () => {
    const keyDir = path.join(dir, 'key');
    const key = ensureReleaseKey(keyDir);
    fs.writeFileSync(path.join(dir, 'Talvo.jar'), 'client bytes');
    const out = path.join(dir, 'release');
    const run = spawnSync(process.execPath, [SIGN, '--client', path.join(dir, 'Talvo.jar'), '--version', '1.0.0.9',
      '--key-dir', keyDir, '--out', out, '--origin', 'https://api.talvo.gg'], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    assert.match(run.stderr, /development stand-in digests/);
    assert.deepEqual(fs.readdirSync(out).sort(), Object.values(FILES).sort());
    const block = JSON.parse(run.stdout);
    assert.equal(block.url, 'https://api.talvo.gg/client-releases/1.0.0.9/artifacts/Talvo.jar');
    const manifest = fs.readFileSync(path.join(out, FILES.manifest));
    assert.ok(verifies(key, MANIFEST_PREFIX, manifest, fs.readFileSync(path.join(out, FILES.manifestSignature))));
    assert.equal(createPublicKey(key.privateKey).asymmetricKeyType, 'ed25519');

    const again = spawnSync(process.execPath, [SIGN, '--client', path.join(dir, 'Talvo.jar'), '--version', '1.0.0.9',
      '--key-dir', keyDir, '--out', out], { encoding: 'utf8' });
    assert.equal(again.status, 1, 'a release is never written over another');
    assert.equal(spawnSync(process.execPath, [SIGN, '--version', '1.0.0.9']).status, 2);
  });
});
