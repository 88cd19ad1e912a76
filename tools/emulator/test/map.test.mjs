import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { request, startEmulator } from '../testkit/harness.mjs';

describe('world map page', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());

  it('serves /map on the web host with the headers a cross-origin isolated page needs to frame it', async () => {
    const reply = await request(emu, { path: '/map', servername: 'talvo.test' });
    assert.equal(reply.status, 200);
    assert.match(reply.headers['content-type'], /^text\/html/);
    assert.equal(reply.headers['cross-origin-embedder-policy'], 'require-corp');
    assert.equal(reply.headers['cross-origin-resource-policy'], 'cross-origin');
    assert.equal(reply.headers['x-frame-options'], undefined);
    const page = reply.body.toString('utf8');
    assert.match(page, /talvo:map-status-request/);
    assert.match(page, /type: 'talvo:map-status', state: 'ready'/);
  });

  it('serves nothing under other map paths', async () => {
    for (const path of ['/mapx', '/map/', '/map/tiles']) {
      const reply = await request(emu, { path, servername: 'talvo.test' });
      assert.equal(reply.status, 404, path);
    }
  });
});
