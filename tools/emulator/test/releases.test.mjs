import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, createPublicKey, verify } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, requestJson, startEmulator } from '../testkit/harness.mjs';

const FILES = ['Talvo.jar', 'Talvo.jar.ed25519', 'Talvo.jar.release.json', 'Talvo.jar.release.json.ed25519'];
const MANIFEST_PREFIX = Buffer.from('talvo-desktop-manifest\0', 'latin1');
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const pathOf = (url) => new URL(url).pathname;

// The public key the emulator signs with, as a launcher build would take it.
function publicKeyOf(stateDir) {
  const raw = Buffer.from(fs.readFileSync(path.join(stateDir, 'release-key', 'public-key'), 'utf8').trim(), 'base64');
  return createPublicKey({ key: { kty: 'OKP', crv: 'Ed25519', x: raw.toString('base64url') }, format: 'jwk' });
}

async function fetchFile(emu, url) {
  const reply = await request(emu, { path: pathOf(url) });
  assert.equal(reply.status, 200, url);
  return reply.body;
}

// The Implementation-Version line of an archive, read with Info-ZIP's unzip.
function implementationVersion(jar) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-jar-')), 'c.jar');
  fs.writeFileSync(file, jar);
  const manifest = execFileSync('unzip', ['-p', file, 'META-INF/MANIFEST.MF'], { encoding: 'utf8' });
  fs.rmSync(path.dirname(file), { recursive: true });
  return /^Implementation-Version: (.*)\r$/m.exec(manifest)?.[1] ?? null;
}

describe('release routes', () => {
  let emu;
  let publicKey;
  before(async () => {
    emu = await startEmulator();
    publicKey = publicKeyOf(emu.stateDir);
  });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  it('announce a signed default release after a reset', async () => {
    const { client } = (await requestJson(emu, { path: '/api/launcher' })).json;
    assert.equal(client.version, '1.0.0.1');
    assert.equal(client.manifest_url, 'https://api.talvo.test/client-releases/1.0.0.1/artifacts/Talvo.jar.release.json');
    const jar = await fetchFile(emu, client.url);
    assert.equal(jar.length, client.size);
    assert.equal(sha256(jar), client.sha256);
    assert.equal(implementationVersion(jar), '1.0.0.1');
    const manifest = await fetchFile(emu, client.manifest_url);
    const signature = await fetchFile(emu, client.manifest_signature_url);
    assert.ok(verify(null, Buffer.concat([MANIFEST_PREFIX, manifest]), publicKey, signature));
    const parsed = JSON.parse(manifest);
    assert.equal(parsed.artifact.sha256, client.sha256);
    assert.equal(parsed.key_id, fs.readFileSync(path.join(emu.stateDir, 'release-key', 'key-id'), 'utf8').trim());
  });

  it('publish releases that stay served after a newer one is announced', async () => {
    const first = (await control(emu, 'POST', 'releases', { version: '1.0.0.2' })).json;
    const second = (await control(emu, 'POST', 'releases', { version: '1.0.0.10', announce: true })).json;
    assert.equal((await requestJson(emu, { path: '/api/launcher' })).json.client.version, '1.0.0.10');
    assert.deepEqual(Object.keys(second.files).sort(), [...FILES].sort());
    assert.equal(sha256(await fetchFile(emu, first.client.url)), first.client.sha256);
    await control(emu, 'POST', 'releases/1.0.0.2/announce');
    assert.deepEqual((await requestJson(emu, { path: '/api/launcher' })).json.client, first.client);
    const quiet = (await control(emu, 'POST', 'releases', { version: '1.0.0.3', announce: false })).json;
    assert.equal((await requestJson(emu, { path: '/api/launcher' })).json.client.version, '1.0.0.2');
    assert.equal((await request(emu, { path: pathOf(quiet.client.url) })).status, 200);
  });

  it('give one version the same bytes until a test changes them', async () => {
    const a = (await control(emu, 'POST', 'releases', { version: '1.0.0.2' })).json;
    const b = (await control(emu, 'POST', 'releases', { version: '1.0.0.2' })).json;
    assert.deepEqual(a, b);
    const later = (await control(emu, 'POST', 'releases', { version: '1.0.0.2', released_at: '2025-06-01T00:00:00Z' })).json;
    assert.equal(later.client.sha256, a.client.sha256, 'the client is the same');
    assert.notEqual(later.files['Talvo.jar.release.json'].size, 0);
    const manifest = JSON.parse(await fetchFile(emu, later.client.manifest_url));
    assert.equal(manifest.released_at, '2025-06-01T00:00:00Z');
  });

  it('publish any client bytes, or a stand-in without a version line', async () => {
    const bytes = Buffer.from('not really a jar');
    const given = (await control(emu, 'POST', 'releases', { version: '2.0.0.0', client: bytes.toString('base64') })).json;
    assert.deepEqual(await fetchFile(emu, given.client.url), bytes);
    const bare = (await control(emu, 'POST', 'releases', { version: '2.0.0.1', implementation_version: null })).json;
    assert.equal(implementationVersion(await fetchFile(emu, bare.client.url)), null);
    const other = (await control(emu, 'POST', 'releases', { version: '2.0.0.2', implementation_version: '9.9.9.9' })).json;
    assert.equal(implementationVersion(await fetchFile(emu, other.client.url)), '9.9.9.9');
  });

  it('pad the stand-in client to a real client\'s size with stored, incompressible bytes', async () => {
    const size = 3 * 1024 * 1024;
    const padded = (await control(emu, 'POST', 'releases', { version: '2.0.1.0', padding_bytes: size })).json;
    const jar = await fetchFile(emu, padded.client.url);
    assert.equal(jar.length, padded.client.size);
    assert.equal(sha256(jar), padded.client.sha256);
    assert.ok(jar.length > size && jar.length < size + 4096, `a stored entry: ${jar.length} bytes`);
    assert.equal(implementationVersion(jar), '2.0.1.0');
    const again = (await control(emu, 'POST', 'releases', { version: '2.0.1.0', padding_bytes: size })).json;
    assert.equal(again.client.sha256, padded.client.sha256, 'the same bytes every time');
    for (const bad of [-1, 1.5, '10', 256 * 1024 * 1024 + 1]) {
      const refused = await control(emu, 'POST', 'releases', { version: '2.0.1.1', padding_bytes: bad });
      assert.equal(refused.status, 400, String(bad));
    }
    const mixed = await control(emu, 'POST', 'releases', { version: '2.0.1.1', padding_bytes: 1, client: 'eA==' });
    assert.equal(mixed.status, 400);
  });

  it('sign with a stranger key or for another key id when asked', async () => {
    const stranger = (await control(emu, 'POST', 'releases', { version: '3.0.0.0', signing_key: 'stranger' })).json;
    const manifest = await fetchFile(emu, stranger.client.manifest_url);
    const signature = await fetchFile(emu, stranger.client.manifest_signature_url);
    assert.ok(!verify(null, Buffer.concat([MANIFEST_PREFIX, manifest]), publicKey, signature));
    assert.equal(JSON.parse(manifest).key_id, stranger.key_id, 'under our key id');

    const renamed = (await control(emu, 'POST', 'releases',
      { version: '3.0.0.1', key_id: 'talvo-release-20990101-000000000000' })).json;
    const renamedManifest = await fetchFile(emu, renamed.client.manifest_url);
    assert.ok(verify(null, Buffer.concat([MANIFEST_PREFIX, renamedManifest]), publicKey,
      await fetchFile(emu, renamed.client.manifest_signature_url)));
    assert.equal(JSON.parse(renamedManifest).key_id, 'talvo-release-20990101-000000000000');
  });

  it('sign manifest text as given', async () => {
    const base = (await control(emu, 'POST', 'releases', { version: '3.1.0.0' })).json;
    const text = ` ${(await fetchFile(emu, base.client.manifest_url)).toString('utf8')}`;
    const spaced = (await control(emu, 'POST', 'releases', { version: '3.1.0.0', manifest_text: text })).json;
    const manifest = await fetchFile(emu, spaced.client.manifest_url);
    assert.equal(manifest.toString('utf8'), text);
    assert.ok(verify(null, Buffer.concat([MANIFEST_PREFIX, manifest]), publicKey,
      await fetchFile(emu, spaced.client.manifest_signature_url)));
  });

  it('tamper with one stored file, or serve another release\'s file', async () => {
    const release = (await control(emu, 'POST', 'releases', { version: '4.0.0.0' })).json;
    const original = await fetchFile(emu, release.client.manifest_url);
    const tampered = await control(emu, 'POST', 'releases/4.0.0.0/tamper', { file: 'Talvo.jar.release.json', offset: 3 });
    assert.equal(tampered.json.offset, 3);
    const changed = await fetchFile(emu, release.client.manifest_url);
    assert.equal(changed.length, original.length);
    assert.deepEqual([...changed].map((b, i) => b ^ original[i]).filter((x) => x !== 0), [1]);

    await control(emu, 'PUT', 'releases/4.0.0.0/files/Talvo.jar.ed25519', { from: '1.0.0.1' });
    const defaultDoc = (await control(emu, 'GET', 'releases')).json.releases.find((r) => r.version === '1.0.0.1');
    assert.deepEqual(await fetchFile(emu, release.files['Talvo.jar.ed25519'].url),
      await fetchFile(emu, defaultDoc.files['Talvo.jar.ed25519'].url));
    await control(emu, 'PUT', 'releases/4.0.0.0/files/Talvo.jar', { base64: Buffer.from('x').toString('base64') });
    assert.deepEqual(await fetchFile(emu, release.client.url), Buffer.from('x'));

    await control(emu, 'POST', 'reset');
    assert.equal((await request(emu, { path: pathOf(release.client.url) })).status, 404);
  });

  it('leave redirects, size and cut-offs to the fault queue', async () => {
    const { client } = (await requestJson(emu, { path: '/api/launcher' })).json;
    await control(emu, 'POST', 'faults', { path: pathOf(client.manifest_url), redirect: pathOf(client.url) });
    const redirected = await request(emu, { path: pathOf(client.manifest_url) });
    assert.equal(redirected.status, 302);
    assert.equal(redirected.headers.location, pathOf(client.url));
    await control(emu, 'POST', 'faults', { path: pathOf(client.manifest_signature_url), oversized: 65 });
    assert.equal((await request(emu, { path: pathOf(client.manifest_signature_url) })).body.length, 65);
  });

  it('refuse what cannot be published', async () => {
    const refusals = [
      [{ version: '1.2.3' }, /four numeric parts/],
      [{}, /four numeric parts/],
      [{ version: '1.2.3.4', client: '***' }, /base64/],
      [{ version: '1.2.3.4', signing_key: 'mine' }, /signing_key/],
      [{ version: '1.2.3.4', implementation_version: 5 }, /implementation_version/],
    ];
    for (const [body, message] of refusals) {
      const reply = await control(emu, 'POST', 'releases', body);
      assert.equal(reply.status, 400, JSON.stringify(body));
      assert.match(reply.json.error, message);
    }
    assert.equal((await control(emu, 'POST', 'releases/9.9.9.9/tamper', { file: 'Talvo.jar' })).status, 404);
    assert.equal((await control(emu, 'POST', 'releases/1.0.0.1/tamper', { file: 'x' })).status, 400);
    assert.equal((await request(emu, { path: '/client-releases/1.0.0.1/artifacts/other.txt' })).status, 404);
  });

  it('keep the signing key across restarts on one state directory', async () => {
    const keyId = (await control(emu, 'GET', 'releases')).json.key_id;
    const second = await startEmulator({ stateDir: emu.stateDir });
    try {
      assert.equal((await control(second, 'GET', 'releases')).json.key_id, keyId);
    } finally {
      await second.stop();
    }
  });
});
