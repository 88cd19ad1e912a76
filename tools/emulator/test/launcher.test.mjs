import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, requestJson, startEmulator } from '../testkit/harness.mjs';

describe('launcher routes', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  it('serve the launcher document at the API base', async () => {
    const reply = await requestJson(emu, { path: '/api/launcher' });
    assert.equal(reply.status, 200);
    assert.match(reply.headers['content-type'], /^application\/json/);
    const doc = reply.json;
    assert.deepEqual(Object.keys(doc).sort(),
      ['client', 'launcher_next', 'maintenance', 'maintenance_message', 'motd']);
    assert.deepEqual(Object.keys(doc.client).sort(),
      ['manifest_signature_url', 'manifest_url', 'sha256', 'size', 'url', 'version']);
    assert.equal(typeof doc.client.size, 'number');
    assert.deepEqual(Object.keys(doc.launcher_next).sort(), ['sha256', 'size', 'url', 'version']);
    assert.equal(doc.launcher_next.version, '3.10');
    assert.equal(doc.maintenance, false);
    assert.ok(doc.motd.length > 0);
  });

  it('answer whatever host name the request names', async () => {
    for (const host of ['api.talvo.test', 'talvo.test', 'localhost', 'somewhere.else']) {
      const reply = await request(emu, { path: '/api/launcher', headers: { host } });
      assert.equal(reply.status, 200, host);
    }
  });

  it('serve the Android placeholder package', async () => {
    const reply = await request(emu, { path: '/Talvo.apk' });
    assert.equal(reply.status, 200);
    assert.equal(reply.headers['content-type'], 'application/vnd.android.package-archive');
    assert.ok(reply.body.length > 0);
    assert.equal(Number(reply.headers['content-length']), reply.body.length);
  });

  it('refuse unknown paths and methods with the services\' error form', async () => {
    const cases = [
      ['GET', '/api/launcher/nothing-here', 404, 'not found'],
      ['GET', '/api/launcher/', 404, 'not found'],
      ['POST', '/api/launcher', 405, 'method not allowed'],
      ['DELETE', '/Talvo.apk', 405, 'method not allowed'],
      ['GET', '/__emulator/nothing', 404, 'not found'],
    ];
    for (const [method, path, status, error] of cases) {
      const reply = await requestJson(emu, { method, path });
      assert.equal(reply.status, status, `${method} ${path}`);
      assert.deepEqual(reply.json, { error });
    }
  });

  it('answer HEAD like GET without a body', async () => {
    const reply = await request(emu, { method: 'HEAD', path: '/api/launcher' });
    assert.equal(reply.status, 200);
    assert.equal(reply.body.length, 0);
    assert.ok(Number(reply.headers['content-length']) > 0);
  });
});
