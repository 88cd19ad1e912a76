import assert from 'node:assert/strict';
import https from 'node:https';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, startEmulator } from '../testkit/harness.mjs';

describe('keep-alive', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  it('serves 100 sequential requests over one connection', async () => {
    const agent = new https.Agent({ keepAlive: true, maxSockets: 1 });
    try {
      for (let i = 0; i < 100; i += 1) {
        const reply = await request(emu, { path: '/api/launcher', agent });
        assert.equal(reply.status, 200);
        assert.equal(reply.connectionReused, i > 0, `request ${i}`);
      }
    } finally {
      agent.destroy();
    }
    const stats = (await control(emu, 'GET', 'stats')).json;
    assert.equal(stats.requests, 100);
    assert.equal(stats.connections, 1);
    const recorded = (await control(emu, 'GET', 'requests')).json;
    assert.equal(new Set(recorded.map((r) => r.connection)).size, 1);
  });

  it('counts each client connection once, and a kept connection again after a reset', async () => {
    const first = new https.Agent({ keepAlive: true, maxSockets: 1 });
    const second = new https.Agent({ keepAlive: true, maxSockets: 1 });
    try {
      for (let i = 0; i < 3; i += 1) {
        await request(emu, { path: '/api/launcher', agent: first });
        await request(emu, { path: '/Talvo.apk', agent: second });
      }
      assert.deepEqual((await control(emu, 'GET', 'stats')).json,
        { connections: 2, requests: 6, accepted_connections: 2 + 1 });

      await control(emu, 'POST', 'reset');
      await request(emu, { path: '/api/launcher', agent: first });
      const stats = (await control(emu, 'GET', 'stats')).json;
      assert.equal(stats.connections, 1);
      assert.equal(stats.requests, 1);
    } finally {
      first.destroy();
      second.destroy();
    }
  });

  it('leaves out connections that carried only control requests', async () => {
    const agent = new https.Agent({ keepAlive: true, maxSockets: 1 });
    try {
      await request(emu, { path: '/__emulator/stats', agent });
      await request(emu, { path: '/__emulator/requests', agent });
      assert.equal((await control(emu, 'GET', 'stats')).json.connections, 0);
      // The same connection now carries service traffic, so it counts.
      await request(emu, { path: '/api/launcher', agent });
      assert.equal((await control(emu, 'GET', 'stats')).json.connections, 1);
    } finally {
      agent.destroy();
    }
  });
});
