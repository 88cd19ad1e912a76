import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, requestJson, startEmulator } from '../testkit/harness.mjs';

const DOC = '/api/launcher';

describe('faults', () => {
  let emu;
  let normalDoc;
  before(async () => {
    emu = await startEmulator();
    normalDoc = (await request(emu, { path: DOC })).body;
  });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  async function queue(fault) {
    const reply = await control(emu, 'POST', 'faults', fault);
    assert.equal(reply.status, 200, JSON.stringify(reply.json));
  }

  it('answer a status and JSON body once, then the route answers again', async () => {
    await queue({ path: DOC, status: 503, body: { error: 'maintenance' } });
    const faulted = await requestJson(emu, { path: DOC });
    assert.equal(faulted.status, 503);
    assert.deepEqual(faulted.json, { error: 'maintenance' });
    assert.match(faulted.headers['content-type'], /^application\/json/);
    const normal = await request(emu, { path: DOC });
    assert.equal(normal.status, 200);
    assert.deepEqual(normal.body, normalDoc);
  });

  it('send a string body as it is, with optional headers', async () => {
    await queue({ path: DOC, status: 422, body: 'not json at all', headers: { 'X-Extra': 'yes' } });
    const reply = await request(emu, { path: DOC });
    assert.equal(reply.status, 422);
    assert.equal(reply.body.toString(), 'not json at all');
    assert.match(reply.headers['content-type'], /^text\/plain/);
    assert.equal(reply.headers['x-extra'], 'yes');

    await queue({ path: DOC, status: 204 });
    const empty = await request(emu, { path: DOC });
    assert.equal(empty.status, 204);
    assert.equal(empty.body.length, 0);
  });

  it('apply as many times as asked, or always with times 0 until cleared', async () => {
    await queue({ path: DOC, status: 500, times: 2 });
    const statuses = [];
    for (let i = 0; i < 3; i += 1) statuses.push((await request(emu, { path: DOC })).status);
    assert.deepEqual(statuses, [500, 500, 200]);

    await queue({ path: DOC, status: 500, times: 0 });
    for (let i = 0; i < 4; i += 1) assert.equal((await request(emu, { path: DOC })).status, 500);
    await control(emu, 'DELETE', 'faults');
    assert.equal((await request(emu, { path: DOC })).status, 200);
  });

  it('match method and path, with the query only when the fault names one', async () => {
    await queue([
      { method: 'post', path: DOC, status: 418 },
      { path: '/api/launcher/news?page=2', status: 410 },
      { path: '/Talvo.apk', status: 401 },
    ]);
    assert.equal((await request(emu, { path: DOC })).status, 200);
    assert.equal((await request(emu, { method: 'POST', path: DOC })).status, 418);
    assert.equal((await request(emu, { path: '/api/launcher/news?page=1' })).status, 404);
    assert.equal((await request(emu, { path: '/api/launcher/news?page=2' })).status, 410);
    assert.equal((await request(emu, { path: '/Talvo.apk?any=thing' })).status, 401);
  });

  it('apply in the order they were queued', async () => {
    await queue({ path: DOC, status: 501 });
    await queue({ path: DOC, status: 502 });
    const order = [];
    for (let i = 0; i < 3; i += 1) order.push((await request(emu, { path: DOC })).status);
    assert.deepEqual(order, [501, 502, 200]);
  });

  it('redirect with 302 by default or the given status', async () => {
    await queue([
      { path: DOC, redirect: '/api/launcher/elsewhere' },
      { path: DOC, redirect: 'https://talvo.test/x', redirectStatus: 307 },
    ]);
    const first = await request(emu, { path: DOC });
    assert.equal(first.status, 302);
    assert.equal(first.headers.location, '/api/launcher/elsewhere');
    const second = await request(emu, { path: DOC });
    assert.equal(second.status, 307);
    assert.equal(second.headers.location, 'https://talvo.test/x');
  });

  it('answer bodies of exactly the asked size', async () => {
    for (const size of [0, 1, 5, 10, 11, 1048576, 1048577]) {
      await queue({ path: DOC, oversized: size });
      const reply = await request(emu, { path: DOC });
      assert.equal(reply.status, 200);
      assert.equal(reply.body.length, size, `size ${size}`);
      assert.equal(Number(reply.headers['content-length']), size);
      if (size >= 2) JSON.parse(reply.body.toString());
    }
    await queue({ path: DOC, status: 500, bodyBytes: 2048 });
    const failed = await request(emu, { path: DOC });
    assert.equal(failed.status, 500);
    assert.equal(failed.body.length, 2048);
  });

  it('delay the headers and spread the body over chunks', async () => {
    await queue({ path: DOC, slow: { delayMs: 150 } });
    let started = Date.now();
    let headersAt = 0;
    await request(emu, { path: DOC, onResponse: () => { headersAt = Date.now() - started; } });
    assert.ok(headersAt >= 140, `headers after ${headersAt} ms`);

    await queue({ path: DOC, status: 503, body: { error: 'busy' }, slow: { chunkDelayMs: 40, chunks: 3 } });
    started = Date.now();
    let pieces = 0;
    const reply = await request(emu, {
      path: DOC,
      onResponse: (res) => res.on('data', () => { pieces += 1; }),
    });
    assert.equal(reply.status, 503);
    assert.deepEqual(JSON.parse(reply.body.toString()), { error: 'busy' });
    assert.ok(Date.now() - started >= 115);
    assert.ok(pieces >= 3, `${pieces} pieces`);

    await queue({ path: DOC, slow: { chunkDelayMs: 10, chunks: 4 } });
    assert.deepEqual((await request(emu, { path: DOC })).body, normalDoc);
  });

  it('keep serving after a client leaves a slow answer', async () => {
    await queue([
      { path: DOC, slow: { delayMs: 100 } },
      { path: DOC, slow: { chunkDelayMs: 40, chunks: 5 } },
    ]);
    for (const leaveAfterMs of [30, 60]) {
      await assert.rejects(request(emu, { path: DOC, signal: AbortSignal.timeout(leaveAfterMs) }));
    }
    await new Promise((resolve) => { setTimeout(resolve, 250); });
    assert.equal(emu.child.exitCode, null);
    assert.equal(emu.stderr(), '');
    assert.equal((await request(emu, { path: DOC })).status, 200);
  });

  it('drop the connection before the headers', async () => {
    await queue({ path: DOC, drop: 'before-headers' });
    let gotResponse = false;
    await assert.rejects(request(emu, { path: DOC, onResponse: () => { gotResponse = true; } }),
      (err) => ['ECONNRESET', 'EPIPE'].includes(err.code) || /hang up/.test(err.message));
    assert.equal(gotResponse, false);
    assert.equal((await request(emu, { path: DOC })).status, 200);
  });

  for (const fault of [{ drop: 'mid-body' }, { truncate: true }]) {
    it(`cut the body short (${JSON.stringify(fault)})`, async () => {
      await queue({ path: DOC, ...fault });
      const err = await request(emu, { path: DOC }).then(
        () => assert.fail('the answer arrived complete'), (e) => e);
      assert.equal(err.status, 200);
      const declared = Number(err.headers['content-length']);
      assert.equal(declared, normalDoc.length);
      assert.ok(err.received.length < declared, `${err.received.length} of ${declared}`);
      assert.deepEqual(err.received, normalDoc.subarray(0, err.received.length));
    });
  }

  it('truncate even an empty answer', async () => {
    await queue({ path: DOC, status: 200, truncate: true });
    const err = await request(emu, { path: DOC }).then(() => assert.fail('complete'), (e) => e);
    assert.equal(Number(err.headers['content-length']), 1);
    assert.equal(err.received.length, 0);
  });

  it('still record and count the faulted requests', async () => {
    await queue({ path: DOC, drop: 'before-headers' });
    await request(emu, { path: DOC }).catch(() => {});
    await queue({ path: DOC, status: 500 });
    await request(emu, { path: DOC });
    const recorded = (await control(emu, 'GET', 'requests')).json;
    assert.deepEqual(recorded.map((r) => r.path), [DOC, DOC]);
    assert.equal((await control(emu, 'GET', 'stats')).json.requests, 2);
  });

  it('refuse malformed faults and queue none of a bad list', async () => {
    const bad = [
      [{ status: 500 }, /path/],
      [{ path: 'api/launcher', status: 500 }, /path/],
      [{ path: DOC }, /no behaviour/],
      [{ path: DOC, status: 500, colour: 'red' }, /unknown fault key: colour/],
      [{ path: DOC, status: 99 }, /status/],
      [{ path: DOC, status: 101 }, /status/],
      [{ path: DOC, status: 500, redirect: '/x' }, /redirect/],
      [{ path: DOC, redirect: '/x', redirectStatus: 200 }, /3xx/],
      [{ path: DOC, oversized: -1 }, /byte count/],
      [{ path: DOC, oversized: 10, body: 'x' }, /body/],
      [{ path: DOC, drop: 'sometimes' }, /drop/],
      [{ path: DOC, truncate: 'yes' }, /truncate/],
      [{ path: DOC, slow: { chunks: 0 } }, /slow/],
      [{ path: DOC, slow: { delayMs: 10 }, drop: 'mid-body' }, /only one/],
      [{ path: DOC, status: 500, times: -1 }, /times/],
      [{ path: DOC, body: 'x' }, /need/],
      [{ path: DOC, status: 500, headers: { n: 1 } }, /headers/],
      [{ path: '/__emulator/stats', status: 500 }, /control endpoint/],
      ['"text"', /object/],
      ['{broken', /invalid JSON/],
    ];
    for (const [fault, message] of bad) {
      const reply = await control(emu, 'POST', 'faults', fault);
      assert.equal(reply.status, 400, JSON.stringify(fault));
      assert.match(reply.json.error, message, JSON.stringify(fault));
    }
    const list = await control(emu, 'POST', 'faults', [{ path: DOC, status: 500 }, { path: DOC }]);
    assert.equal(list.status, 400);
    assert.match(list.json.error, /^fault 1: /);
    assert.deepEqual((await control(emu, 'GET', 'faults')).json, []);
  });
});
