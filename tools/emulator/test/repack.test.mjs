// The emulated cache builds: a raw import committed only by its finish, the
// chosen failing batch, builds that move through their phases on the clock, and
// a download whose ZIP matches its digest header, in memory or streamed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { DEMO_PLAYER, DEMO_STAFF, control, request, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const BASE = '/api/launcher/admin/cache/sprite-groups/repack';
const b64 = (text) => Buffer.from(text).toString('base64');

describe('cache build routes', () => {
  let emu;
  let staff;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    staff = await signIn(emu, DEMO_STAFF);
  });
  const call = (method, suffix, body, token = staff) => requestJson(emu, {
    method, path: BASE + suffix, body, headers: { authorization: `Bearer ${token}` },
  });

  it('answers staff only', async () => {
    const player = await signIn(emu, DEMO_PLAYER);
    assert.equal((await call('GET', '', undefined, player)).status, 403);
  });

  it('commits an import at its finish, fails the chosen batch and forgets an aborted one', async () => {
    const { json: { id } } = await call('POST', '/begin-import', {});
    assert.match(id, /^[0-9a-f]{32}$/);
    await call('POST', '/import-files', { id, files: [{ path: 'a/4_1_2_frame0.png', data: b64('png') }] });
    assert.deepEqual((await call('GET', '')).json.raw_import, { files: 0, bytes: 0 });
    const wrongCount = await call('POST', '/finish-import', { id, files: 2 });
    assert.equal(wrongCount.status, 409);
    const finished = await call('POST', '/finish-import', { id, files: 1 });
    assert.equal(finished.json.files, 1);
    assert.deepEqual((await call('GET', '')).json.raw_import, { files: 1, bytes: 3 });

    await control(emu, 'POST', 'repack', { failBatch: 2 });
    const second = (await call('POST', '/begin-import', {})).json.id;
    const file = { path: 'b.png', data: b64('x') };
    assert.equal((await call('POST', '/import-files', { id: second, files: [file] })).status, 200);
    const refused = await call('POST', '/import-files', { id: second, files: [file] });
    assert.deepEqual([refused.status, refused.json.error], [500, 'raw import batch 2 was rejected']);
    assert.equal((await call('DELETE', `/raw/${second}`, {})).status, 200);
    assert.deepEqual((await control(emu, 'GET', 'repack')).json.sessions, []);
    assert.equal((await call('POST', '/finish-import', { id: second, files: 1 })).status, 404);
    assert.equal((await call('POST', '/import-files', { id, files: [{ path: '../x.png', data: '' }] })).status, 404);
    assert.deepEqual((await call('DELETE', '/raw', {})).json, { cleared: 1 });
  });

  it('moves a build through its phases and serves a ZIP that matches its digest', async () => {
    await control(emu, 'POST', 'repack', { stepMs: 60000 });
    const started = (await call('POST', '', {})).json;
    assert.deepEqual([started.status, started.done, started.total], ['queued', 0, 4]);
    assert.equal((await request(emu, { path: `${BASE}/${started.id}/download`,
      headers: { authorization: `Bearer ${staff}` } })).status, 409);

    const { json: { id } } = await call('POST', '/begin-import', {});
    await call('POST', '/import-files', { id, files: [{ path: '4_1_2.json', data: b64('{}') }] });
    await call('POST', '/finish-import', { id, files: 1 });
    await control(emu, 'POST', 'repack', { stepMs: 0, cacheBytes: 100000 });
    const job = (await call('POST', '', {})).json;
    assert.deepEqual([job.status, job.verified, job.named_files, job.groups], ['complete', true, 1, 1]);
    assert.deepEqual((await call('GET', '')).json.jobs.map((j) => j.id), [job.id, started.id]);

    const zip = await request(emu, { path: `${BASE}/${job.id}/download`, headers: { authorization: `Bearer ${staff}` } });
    assert.equal(zip.headers['x-talvo-sha256'], job.sha256);
    assert.equal(zip.body.length, job.bytes);
    assert.equal(createHash('sha256').update(zip.body).digest('hex'), job.sha256);
    const dir = mkdtempSync(path.join(tmpdir(), 'repack-zip-'));
    try {
      writeFileSync(path.join(dir, 'b.zip'), zip.body);
      const listing = execFileSync('unzip', ['-l', path.join(dir, 'b.zip')], { encoding: 'utf8' });
      assert.match(listing, /100000\s+\S+\s+\S+\s+cache\/main_file_cache\.dat/);
      assert.match(listing, /sprites\/raw\/4_1_2\.json/);
      execFileSync('unzip', ['-tq', path.join(dir, 'b.zip')]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual((await call('DELETE', `/${job.id}`, {})).json, { deleted: true });
    assert.equal((await call('GET', `/${job.id}`)).status, 404);
  });

  it('streams a build larger than it holds in memory, and a failed build says why', async () => {
    await control(emu, 'POST', 'repack', { stepMs: 0, cacheBytes: 65 * 1024 * 1024 + 3 });
    const job = (await call('POST', '', {})).json;
    const zip = await request(emu, { path: `${BASE}/${job.id}/download`, headers: { authorization: `Bearer ${staff}` } });
    assert.equal(zip.body.length, job.bytes);
    assert.equal(createHash('sha256').update(zip.body).digest('hex'), job.sha256);

    await control(emu, 'POST', 'repack', { failBuild: true });
    const failed = (await call('POST', '', {})).json;
    assert.deepEqual([failed.status, failed.verified, typeof failed.error], ['failed', false, 'string']);
  });
});
