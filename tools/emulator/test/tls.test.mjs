import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { X509Certificate } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { SERVER_DNS_NAMES, ensureTlsMaterial, expectedSubjectAltName, tlsPaths } from '../lib/tls.mjs';
import { request, startEmulator } from '../testkit/harness.mjs';

const SERVER_AUTH_OID = '1.3.6.1.5.5.7.3.1';

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-emulator-tls-'));
}

function read(paths) {
  return Object.fromEntries(Object.entries(paths).map(([k, p]) => [k, fs.readFileSync(p, 'utf8')]));
}

describe('tls material', () => {
  let dir;
  before(() => { dir = tempDir(); });
  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  it('is a CA and a server certificate that OpenSSL verifies for TLS servers', () => {
    ensureTlsMaterial(dir);
    const paths = tlsPaths(dir);
    const ca = new X509Certificate(fs.readFileSync(paths.caCert));
    const server = new X509Certificate(fs.readFileSync(paths.serverCert));
    assert.equal(ca.ca, true);
    assert.equal(server.ca, false);
    assert.deepEqual(server.keyUsage, [SERVER_AUTH_OID]);
    assert.equal(server.subjectAltName, expectedSubjectAltName());
    const caText = execFileSync('openssl', ['x509', '-in', paths.caCert, '-noout', '-ext', 'keyUsage']).toString();
    assert.match(caText, /Certificate Sign/);
    const verdict = execFileSync('openssl', ['verify', '-purpose', 'sslserver', '-CAfile', paths.caCert,
      paths.serverCert]).toString();
    assert.match(verdict, /: OK$/m);
    assert.equal(fs.statSync(paths.caKey).mode & 0o777, 0o600);
    assert.equal(fs.statSync(paths.serverKey).mode & 0o777, 0o600);
    assert.deepEqual(fs.readdirSync(dir).sort(), ['ca.crt', 'ca.key', 'server.crt', 'server.key']);
  });

  it('is reused unchanged on a later run', () => {
    const first = read(tlsPaths(dir));
    ensureTlsMaterial(dir);
    assert.deepEqual(read(tlsPaths(dir)), first);
  });

  it('remakes only the server pair when it is missing or not from this CA', () => {
    const paths = tlsPaths(dir);
    const before = read(paths);
    const cases = [
      () => fs.rmSync(paths.serverCert),
      () => fs.copyFileSync(paths.caCert, paths.serverCert),
      () => fs.writeFileSync(paths.serverKey, 'not a key'),
    ];
    for (const damage of cases) {
      damage();
      ensureTlsMaterial(dir);
      const now = read(paths);
      assert.equal(now.caCert, before.caCert);
      assert.equal(now.caKey, before.caKey);
      assert.notEqual(now.serverCert, before.serverCert);
      const server = new X509Certificate(now.serverCert);
      assert.ok(server.checkIssued(new X509Certificate(now.caCert)));
    }
  });

  it('remakes everything when the CA key is lost', () => {
    const paths = tlsPaths(dir);
    const before = read(paths);
    fs.rmSync(paths.caKey);
    ensureTlsMaterial(dir);
    const now = read(paths);
    assert.notEqual(now.caCert, before.caCert);
    assert.ok(new X509Certificate(now.serverCert).checkIssued(new X509Certificate(now.caCert)));
  });
});

describe('tls material made by emulators starting together', () => {
  it('is one consistent set that every emulator serves', async () => {
    const dir = tempDir();
    try {
      const emus = await Promise.all([1, 2, 3].map(() => startEmulator({ stateDir: dir })));
      try {
        const ca = fs.readFileSync(tlsPaths(dir).caCert);
        for (const emu of emus) {
          assert.equal((await request(emu, { path: '/api/launcher', ca })).status, 200);
        }
      } finally {
        await Promise.all(emus.map((emu) => emu.stop()));
      }
      // The release signing key is made beside the TLS material, once, by whichever
      // emulator got there first.
      assert.deepEqual(fs.readdirSync(dir).sort(), ['ca.crt', 'ca.key', 'release-key', 'server.crt', 'server.key']);
      assert.deepEqual(fs.readdirSync(path.join(dir, 'release-key')).sort(), ['key-id', 'private-key.pem', 'public-key']);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('tls on the wire', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());

  for (const name of SERVER_DNS_NAMES) {
    it(`verifies against the local CA as ${name}`, async () => {
      const reply = await request(emu, { path: '/api/launcher', servername: name });
      assert.equal(reply.status, 200);
    });
  }

  it('is refused by a client that does not trust the local CA', async () => {
    await assert.rejects(request(emu, { path: '/api/launcher', ca: null }),
      (err) => /self[- ]signed|unable to (get|verify)/i.test(`${err.code} ${err.message}`));
  });

  it('is refused for a host name the certificate does not carry', async () => {
    await assert.rejects(request(emu, { path: '/api/launcher', servername: 'api.talvo.example' }),
      { code: 'ERR_TLS_CERT_ALTNAME_INVALID' });
  });
});
