// The sprite group routes as the services answer them: staff only, saves pinned to a
// revision, PNG import with the quantisation stand-in, exports, and the preview →
// publish protocol of artwork destinations.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { inflateSync } from 'node:zlib';

import { DEMO_PLAYER, DEMO_STAFF, control, request, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';
import { quantiseImages } from '../lib/sprite-documents.mjs';
import { decodePng, encodeRgbaPng } from '../lib/sprite-png.mjs';

const GROUPS = '/api/launcher/admin/cache/sprite-groups';

// A width x height RGBA PNG whose pixel i has colour colourOf(i).
function png(width, height, colourOf) {
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i += 1) rgba.set(colourOf(i), i * 4);
  return encodeRgbaPng(width, height, rgba);
}

describe('sprite group routes', () => {
  let emu;
  let staff;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    staff = await signIn(emu, DEMO_STAFF);
  });

  const call = (method, path, token, body) => requestJson(emu, {
    method, path: GROUPS + path, body, headers: token ? { authorization: `Bearer ${token}` } : {},
  });

  it('answers staff only and lists groups with their frames and canvas', async () => {
    const player = await signIn(emu, DEMO_PLAYER);
    assert.deepEqual([(await call('GET', '', player)).status, (await call('GET', '', null)).status], [403, 401]);
    const { json } = await call('GET', '?search=4_12&page=1&per=50', staff);
    assert.deepEqual(json, { total: 2, page: 1, per: 50, items: [
      { key: '4_12_0', idx: 4, archive: 12, file: 0, frames: 1, maxWidth: 8, maxHeight: 8 },
      { key: '4_12_1', idx: 4, archive: 12, file: 1, frames: 1, maxWidth: 8, maxHeight: 8 }] });
    assert.equal((await call('GET', '?per=1', staff)).json.total, 7);
    assert.equal((await call('GET', '/4_01_2', staff)).status, 400);
  });

  it('renders a frame by the palette as an RGBA PNG', async () => {
    const { status, body } = await request(emu, { path: `${GROUPS}/4_0_0/frame/1.png`,
      headers: { authorization: `Bearer ${staff}` } });
    assert.equal(status, 200);
    const image = decodePng(body);
    assert.deepEqual([image.width, image.height], [8, 8]);
    assert.deepEqual([...image.rgba.subarray(0, 4)], [0x2b, 0x2b, 0x2b, 255]);
    assert.deepEqual([...image.rgba.subarray((8 + 1) * 4, (8 + 1) * 4 + 4)], [0xc8, 0xa0, 0x4b, 255]);
  });

  it('saves against the revision it read, and refuses a stale one or a new group over an old', async () => {
    const opened = (await call('GET', '/4_12_0', staff)).json;
    assert.deepEqual([opened.status, opened.revision, opened.frames], ['source', 'r1', [0]]);
    const doc = { ...opened.document, palette: ['#FFFFFF'] };
    const saved = await call('PUT', '/4_12_0', staff, { document: doc, revision: opened.revision });
    assert.deepEqual([saved.status, saved.json.revision], [200, 'r2']);
    assert.equal((await call('PUT', '/4_12_0', staff, { document: doc, revision: 'r1' })).status, 409);
    assert.equal((await call('PUT', '/4_12_0', staff, { document: doc, revision: 'new' })).status, 409);
    const reread = (await call('GET', '/4_12_0', staff)).json;
    assert.deepEqual([reread.status, reread.document.palette], ['draft', ['#FFFFFF']]);
    assert.equal((await call('GET', '?search=4_12_0', staff)).json.items[0].status, 'draft');

    const discarded = await call('DELETE', '/4_12_0/draft', staff, { revision: 'r2' });
    assert.deepEqual([discarded.json.revision, discarded.json.document.palette], ['r3', ['#2B2B2B', '#C8A04B']]);

    const fresh = { ...doc, key: '4_9_9' };
    assert.equal((await call('PUT', '/4_9_9', staff, { document: fresh, revision: 'new' })).status, 200);
    assert.deepEqual((await call('DELETE', '/4_9_9/draft', staff, { revision: 'r2' })).json, { status: 'discarded' });
    const bad = await call('PUT', '/4_9_8', staff, { document: { ...fresh, key: '4_9_8', frames: [] }, revision: 'new' });
    assert.deepEqual([bad.status, bad.json.error], [422, 'frame count out of range']);
  });

  it('imports a PNG, fitting more than 255 colours into the palette', async () => {
    const { document } = (await call('GET', '/4_12_0', staff)).json;
    const few = png(2, 1, (i) => (i === 0 ? [255, 0, 0, 255] : [0, 0, 0, 0]));
    const exact = await call('POST', '/4_12_0/import', staff,
      { document, images: [few.toString('base64')], mode: 'replace', frame: 0 });
    assert.equal(exact.status, 200, JSON.stringify(exact.json));
    assert.deepEqual([exact.json.quantized, exact.json.document.palette.at(-1)], [false, '#FF0000']);
    assert.deepEqual([...Buffer.from(exact.json.document.frames[0].indices, 'base64')], [3, 0]);

    const many = png(20, 20, (i) => [i % 256, (i * 7) % 256, (i * 13) % 256, 255]);
    const fitted = await call('POST', '/4_12_0/import', staff,
      { document, images: [many.toString('base64')], mode: 'append', frame: 0 });
    assert.equal(fitted.json.quantized, true);
    assert.ok(fitted.json.document.palette.length <= 255);
    assert.deepEqual([fitted.json.document.frames.length, fitted.json.document.maxWidth], [2, 20]);

    const sheet = await call('POST', '/4_12_0/import', staff, { document, images: [many.toString('base64')],
      mode: 'replace-all', frame: 0, sheet: { w: 4, h: 4, gap: 1, margin: 0 } });
    assert.equal(sheet.json.document.frames.length, 16);
    const broken = await call('POST', '/4_12_0/import', staff, { document, images: ['bm90IGEgcG5n'], mode: 'replace' });
    assert.deepEqual([broken.status, broken.json.error], [422, 'image: not a PNG file']);
  });

  it('exports a frame, the project and the stand-in binary, which imports back', async () => {
    const { document } = (await call('GET', '/5_1_2', staff)).json;
    const frame = (await call('POST', '/5_1_2/export', staff, { document, format: 'png', frame: 2 })).json;
    assert.equal(frame.name, '5_1_2_frame2.png');
    assert.equal(decodePng(Buffer.from(frame.data, 'base64')).width, 8);
    const binary = (await call('POST', '/5_1_2/export', staff, { document, format: 'binary', frame: 0 })).json;
    const back = (await call('POST', '/5_1_2/import', staff, { binary: binary.data })).json;
    assert.deepEqual(back.document, document);
    assert.equal((await call('POST', '/5_1_2/export', staff, { document, format: 'gif', frame: 0 })).status, 422);
  });

  it('publishes what a preview planned; a second publish with the spent token is refused', async () => {
    const created = await call('POST', '/5_3_0/preview', staff, { target: { kind: 'named', name: 'newicon', frame: 0 } });
    assert.equal(created.status, 200, JSON.stringify(created.json));
    assert.deepEqual([created.json.path, 'before' in created.json, created.json.after.length],
      ['sprites/newicon.png', false, 64]);
    const replaced = (await call('POST', '/5_3_0/preview', staff, { target: { kind: 'texture', id: 12, frame: 0 } })).json;
    assert.deepEqual([replaced.path, typeof replaced.before], ['textures/12.png', 'string']);
    const published = await call('POST', '/5_3_0/publish', staff, { confirm: true, plan_token: replaced.plan_token });
    assert.deepEqual(published.json, { path: 'textures/12.png', backup: 'backups/textures/12.png.1', reload: replaced.reload });
    const again = await call('POST', '/5_3_0/publish', staff, { confirm: true, plan_token: replaced.plan_token });
    assert.equal(again.status, 409);
    assert.deepEqual((await call('GET', '/4_0_0/targets', staff)).json,
      { key: '4_0_0', textures: [{ id: 12, name: 'Rock wall' }], named: [] });
  });
});

describe('quantisation stand-in', () => {
  it('keeps exact colours while they fit and reuses palette entries', () => {
    const rgba = new Uint8Array([255, 255, 255, 255, 1, 2, 3, 128, 9, 9, 9, 0]);
    const { palette, frames, quantized } = quantiseImages(['#FFFFFF'], [{ width: 3, height: 1, rgba }]);
    assert.deepEqual(palette, ['#FFFFFF', '#010203']);
    assert.deepEqual([...Buffer.from(frames[0].indices, 'base64')], [1, 2, 0]);
    assert.deepEqual([...Buffer.from(frames[0].alpha, 'base64')], [255, 128, 0]);
    assert.equal(quantized, false);
  });

  it('rounds colours until at most 255 remain', () => {
    const rgba = new Uint8Array(300 * 4);
    for (let i = 0; i < 300; i += 1) rgba.set([i & 0xff, i >> 8, 0, 255], i * 4);
    const { palette, frames, quantized } = quantiseImages([], [{ width: 300, height: 1, rgba }]);
    assert.equal(quantized, true);
    assert.ok(palette.length <= 255 && palette.length > 1);
    assert.ok([...Buffer.from(frames[0].indices, 'base64')].every((index) => index >= 1 && index <= palette.length));
  });

  it('writes PNGs that zlib inflates to filtered RGBA rows', () => {
    const bytes = encodeRgbaPng(2, 1, new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]));
    const idat = bytes.indexOf('IDAT');
    const length = bytes.readUInt32BE(idat - 4);
    assert.deepEqual([...inflateSync(bytes.subarray(idat + 4, idat + 4 + length))], [0, 1, 2, 3, 4, 5, 6, 7, 8]);
  });
});
