import assert from 'node:assert/strict';
import https from 'node:https';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, requestJson, startEmulator } from '../testkit/harness.mjs';

describe('control endpoint', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  it('records service requests oldest first with lower-case headers and body text', async () => {
    await request(emu, { path: '/api/launcher?x=1', headers: { 'X-Install-UUID': 'abc' } });
    await request(emu, { method: 'POST', path: '/api/launcher/login', body: { email: 'a@b' } });
    await control(emu, 'GET', 'stats');
    const { json: recorded } = await control(emu, 'GET', 'requests');
    assert.equal(recorded.length, 2);
    assert.equal(recorded[0].method, 'GET');
    assert.equal(recorded[0].path, '/api/launcher?x=1');
    assert.equal(recorded[0].headers['x-install-uuid'], 'abc');
    assert.equal(recorded[0].body, '');
    assert.equal(recorded[1].method, 'POST');
    assert.equal(recorded[1].path, '/api/launcher/login');
    assert.equal(recorded[1].headers['content-type'], 'application/json');
    assert.deepEqual(JSON.parse(recorded[1].body), { email: 'a@b' });
    for (const entry of recorded) {
      for (const name of Object.keys(entry.headers)) assert.equal(name, name.toLowerCase());
    }

    await control(emu, 'DELETE', 'requests');
    assert.deepEqual((await control(emu, 'GET', 'requests')).json, []);
  });

  it('counts service requests but not control ones', async () => {
    for (let i = 0; i < 3; i += 1) await request(emu, { path: '/api/launcher' });
    await request(emu, { path: '/missing' });
    const { json } = await control(emu, 'GET', 'stats');
    assert.equal(json.requests, 4);
    assert.equal(json.connections, 4);
  });

  it('replaces and merges the launcher document', async () => {
    const replaced = { motd: 'only this', launcher_next: { version: '3.11' } };
    assert.deepEqual((await control(emu, 'PUT', 'launcher-document', replaced)).json, replaced);
    assert.deepEqual((await requestJson(emu, { path: '/api/launcher' })).json, replaced);

    await control(emu, 'POST', 'reset');
    const merged = (await control(emu, 'PUT', 'launcher-document?merge=1',
      { maintenance: true, maintenance_message: 'Back soon' })).json;
    const served = (await requestJson(emu, { path: '/api/launcher' })).json;
    assert.deepEqual(served, merged);
    assert.equal(served.maintenance, true);
    assert.equal(served.maintenance_message, 'Back soon');
    assert.equal(served.launcher_next.version, '3.10');
  });

  it('refuses a launcher document that is not a JSON object', async () => {
    for (const body of ['[1,2]', '"text"', 'not json', '']) {
      const reply = await requestJson(emu, { method: 'PUT', path: '/__emulator/launcher-document', body });
      assert.equal(reply.status, 400, body);
      assert.equal(typeof reply.json.error, 'string');
    }
    assert.equal((await requestJson(emu, { path: '/api/launcher' })).json.launcher_next.version, '3.10');
  });

  it('reset clears faults, records and counters and restores the document', async () => {
    await control(emu, 'PUT', 'launcher-document', { motd: 'changed' });
    await control(emu, 'POST', 'faults', { path: '/api/launcher', status: 500, times: 0 });
    await request(emu, { path: '/api/launcher' });

    await control(emu, 'POST', 'reset');

    assert.deepEqual((await control(emu, 'GET', 'faults')).json, []);
    assert.deepEqual((await control(emu, 'GET', 'requests')).json, []);
    const stats = (await control(emu, 'GET', 'stats')).json;
    assert.equal(stats.requests, 0);
    assert.equal(stats.connections, 0);
    const reply = await requestJson(emu, { path: '/api/launcher' });
    assert.equal(reply.status, 200);
    assert.equal(reply.json.launcher_next.version, '3.10');
    assert.notEqual(reply.json.motd, 'changed');
  });

  // Last: it ends the suite's emulator.
  it('ends the process cleanly on SIGTERM, even with a kept-alive connection open', async () => {
    const agent = new https.Agent({ keepAlive: true });
    await request(emu, { path: '/api/launcher', agent });
    assert.deepEqual(await emu.stop(), { code: 0, signal: null });
    agent.destroy();
  });
});
