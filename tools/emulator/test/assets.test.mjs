import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, request, requestJson, startEmulator } from '../testkit/harness.mjs';

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

describe('news and picture routes', () => {
  let emu;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(() => control(emu, 'POST', 'reset'));

  it('publish articles with covers on the game\'s hosts and elsewhere', async () => {
    const reply = await requestJson(emu, { path: '/api/launcher/updates' });
    assert.equal(reply.status, 200);
    const covers = reply.json.updates.map((a) => a.cover_image_url && new URL(a.cover_image_url).host);
    assert.ok(covers.includes('talvo.test'));
    assert.ok(covers.includes('api.talvo.test'));
    assert.ok(covers.some((host) => host && !host.endsWith('talvo.test')));
    assert.ok(covers.includes(undefined), 'one article has no cover');
  });

  it('replace the news list through the control endpoint, until a reset', async () => {
    const updates = [{ id: 1, title: 'Only one' }];
    await control(emu, 'PUT', 'news', { updates });
    assert.deepEqual((await requestJson(emu, { path: '/api/launcher/updates' })).json, { updates });
    await control(emu, 'POST', 'reset');
    assert.notDeepEqual((await requestJson(emu, { path: '/api/launcher/updates' })).json, { updates });
  });

  it('serve item icons and covers as PNG by their bytes, the JPEG icon and the HTML cover as what they are', async () => {
    const cases = [
      ['/assets/icons/items-cache/42.png', 'png'],
      ['/assets/icons/items-cache/0.png', 'png'],
      ['/news-covers/winter.png', 'png'],
      ['/assets/icons/items-cache/13.png', 'jpeg'],
      ['/news-covers/page.html', 'html'],
    ];
    for (const [path, kind] of cases) {
      const reply = await request(emu, { path });
      assert.equal(reply.status, 200, path);
      assert.equal(reply.headers['content-type'], 'image/png', `${path} claims PNG whatever it holds`);
      const head = reply.body.subarray(0, 8);
      if (kind === 'png') assert.deepEqual(head, PNG_SIGNATURE, path);
      if (kind === 'jpeg') assert.deepEqual([...head.subarray(0, 3)], [0xff, 0xd8, 0xff], path);
      if (kind === 'html') assert.match(reply.body.toString(), /^<!DOCTYPE html>/, path);
    }
  });

  it('send caching headers with pictures', async () => {
    const reply = await request(emu, { path: '/assets/icons/items-cache/42.png' });
    assert.equal(reply.headers.etag, '"icon-42"');
    assert.match(reply.headers['cache-control'], /max-age=/);
    assert.ok(reply.headers['last-modified']);
  });

  it('answer 404 for names that are not pictures', async () => {
    for (const path of ['/assets/icons/items-cache/042.png', '/assets/icons/items-cache/42',
      '/assets/icons/items-cache/x.png', '/news-covers/../x.png', '/news-covers/a.gif']) {
      assert.equal((await request(emu, { path })).status, 404, path);
    }
  });

  it('take redirect, missing, HTML and oversized pictures from the fault queue', async () => {
    const path = '/assets/icons/items-cache/5.png';
    await control(emu, 'POST', 'faults', [
      { path, redirect: 'https://talvo.test/elsewhere.png', redirectStatus: 301 },
      { path, status: 404 },
      { path, status: 200, body: '<html><body>hi</body></html>', headers: { 'content-type': 'image/png' } },
      { path, oversized: 2 * 1048576 },
    ]);
    const moved = await request(emu, { path });
    assert.equal(moved.status, 301);
    assert.equal(moved.headers.location, 'https://talvo.test/elsewhere.png');
    assert.equal((await request(emu, { path })).status, 404);
    const html = await request(emu, { path });
    assert.equal(html.status, 200);
    assert.match(html.body.toString(), /^<html>/);
    const big = await request(emu, { path });
    assert.equal(big.body.length, 2 * 1048576);
    assert.deepEqual((await request(emu, { path })).body.subarray(0, 8), PNG_SIGNATURE, 'faults used up');
  });
});
