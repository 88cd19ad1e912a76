import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { parseFault, tamperedAnswer } from '../lib/faults.mjs';
import { answer } from '../lib/answer.mjs';
import { ensureRuntimeArchive, topDirectoryName } from '../lib/runtime-archive.mjs';
import { runtimeArchivePath } from '../routes/runtimes.mjs';
import { control, request, startEmulator } from '../testkit/harness.mjs';

const ARCHIVE = '/runtimes/jre-linux-x64.zip';
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('runtime archive recipe', () => {
  it('name the top directory after the JDK version without the vendor suffix', () => {
    const cases = [
      ['JAVA_VERSION="17.0.15"\nJAVA_RUNTIME_VERSION="17.0.15+6-Debian-1deb12u1"\n', 'jdk-17.0.15+6-jre'],
      ['JAVA_RUNTIME_VERSION="21.0.2+13-LTS"\n', 'jdk-21.0.2+13-jre'],
      ['JAVA_VERSION="21.0.4"\n', 'jdk-21.0.4-jre'],
      ['nothing useful\n', 'jdk-unknown-jre'],
    ];
    for (const [release, top] of cases) assert.equal(topDirectoryName(release), top, release);
  });
});

describe('tamper and endless faults', () => {
  it('accept true only, and count as a behaviour of their own', () => {
    assert.equal(parseFault({ path: ARCHIVE, tamper: true }).fault.tamper, true);
    assert.equal(parseFault({ path: ARCHIVE, endless: true }).fault.delivery.kind, 'endless');
    assert.equal(parseFault({ path: ARCHIVE, tamper: true, truncate: true }).fault.delivery.kind, 'truncate');
    const bad = [
      [{ path: ARCHIVE, tamper: 1 }, /"tamper" must be true/],
      [{ path: ARCHIVE, endless: 'yes' }, /"endless" must be true/],
      [{ path: ARCHIVE, endless: true, truncate: true }, /only one/],
      [{ path: ARCHIVE, tamper: false }, /"tamper" must be true/],
    ];
    for (const [fault, message] of bad) assert.match(parseFault(fault).error ?? '', message, JSON.stringify(fault));
  });

  it('change exactly the middle byte of a copy', () => {
    const original = answer(200, Buffer.from('abcdefgh'));
    const changed = tamperedAnswer(original);
    assert.equal(original.body.toString(), 'abcdefgh');
    assert.equal(changed.body.length, 8);
    const differing = [...changed.body].filter((b, i) => b !== original.body[i]).length;
    assert.equal(differing, 1);
    assert.notEqual(changed.body[4], original.body[4]);
    assert.equal(tamperedAnswer(answer(200, '')).body.length, 0);
  });
});

describe('runtime archive route', () => {
  let emu;
  let stateDir;
  let archive;
  before(async () => {
    stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-runtime-test-'));
    // The build made the archive already; reuse it rather than wait for jlink.
    const built = process.env.TALVO_BUILD_DIR &&
      runtimeArchivePath(path.join(process.env.TALVO_BUILD_DIR, 'emulator-state'));
    if (built && fs.existsSync(built)) {
      fs.mkdirSync(path.dirname(runtimeArchivePath(stateDir)), { recursive: true });
      for (const suffix of ['', '.json', '.sha256']) fs.copyFileSync(built + suffix, runtimeArchivePath(stateDir) + suffix);
    }
    emu = await startEmulator({ stateDir });
    archive = (await request(emu, { path: ARCHIVE })).body;
  });
  after(async () => {
    await emu.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  });
  beforeEach(() => control(emu, 'POST', 'reset'));

  it('serve the archive whatever the query, with the digest it was recorded with', async () => {
    const record = JSON.parse(fs.readFileSync(`${runtimeArchivePath(stateDir)}.json`, 'utf8'));
    assert.equal(sha256(archive), record.sha256);
    assert.equal(archive.length, record.size);
    assert.equal(archive.subarray(0, 4).toString('latin1'), 'PK\x03\x04');
    const stamped = await request(emu, { path: `${ARCHIVE}?t=1700000000` });
    assert.equal(stamped.status, 200);
    assert.equal(stamped.headers['content-type'], 'application/zip');
    assert.equal(sha256(stamped.body), record.sha256);
    assert.equal((await request(emu, { path: '/runtimes/jre-windows-x64.zip' })).status, 404);
  });

  it('serve it tampered once: same size, one byte different', async () => {
    await control(emu, 'POST', 'faults', { path: ARCHIVE, tamper: true });
    const tampered = (await request(emu, { path: `${ARCHIVE}?t=1` })).body;
    assert.equal(tampered.length, archive.length);
    assert.notEqual(sha256(tampered), sha256(archive));
    assert.equal(sha256((await request(emu, { path: ARCHIVE })).body), sha256(archive));
  });

  it('serve it endless: the archive, then more, without a length', async () => {
    await control(emu, 'POST', 'faults', { path: ARCHIVE, endless: true });
    const limit = archive.length + 2 * 1024 * 1024;
    let headers;
    const err = await request(emu, {
      path: ARCHIVE,
      onResponse: (res) => {
        headers = res.headers;
        let seen = 0;
        res.on('data', (d) => {
          seen += d.length;
          if (seen > limit) res.destroy();
        });
      },
    }).then(() => assert.fail('an endless answer ended'), (e) => e);
    assert.equal(headers['content-length'], undefined);
    assert.equal(headers['transfer-encoding'], 'chunked');
    assert.ok(err.received.length > archive.length + 1024 * 1024, String(err.received.length));
    assert.deepEqual(err.received.subarray(0, archive.length), archive);
  });

  it('make the same bytes again from the same JDK', async () => {
    const fresh = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-runtime-again-'));
    try {
      const made = await ensureRuntimeArchive(path.join(fresh, 'jre-linux-x64.zip'));
      assert.equal(made.sha256, sha256(archive));
      assert.match(fs.readFileSync(`${made.path}.sha256`, 'utf8'), /^[0-9a-f]{64} {2}jre-linux-x64\.zip\n$/);
    } finally {
      fs.rmSync(fresh, { recursive: true, force: true });
    }
  });
});
