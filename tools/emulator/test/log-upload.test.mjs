import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, encodeForm, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const CHUNK = '/api/launcher/log-upload/chunk';
const MiB = 1024 * 1024;
const UPLOAD_ID = '0123456789abcdef0123456789abcdef';

// A multipart body as the launcher sends it, encoded by Node's own FormData.
async function chunkForm({ index, total, fileSize, bytes, uploadId = UPLOAD_ID, fileName = `chunk_${index}` }) {
  const form = new FormData();
  form.append('chunk', new Blob([bytes], { type: 'application/octet-stream' }), fileName);
  form.append('chunkIndex', String(index));
  form.append('totalChunks', String(total));
  form.append('uploadId', uploadId);
  form.append('filename', 'client-log-20261216-120000.txt');
  form.append('fileSize', String(fileSize));
  return encodeForm(form);
}

describe('client-log upload and crash relay', () => {
  let emu;
  let token;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    token = await signIn(emu);
  });

  const sendChunk = async (options, bearer = token) => {
    const { body, type } = await chunkForm(options);
    return requestJson(emu, {
      // Every byte of these forms is ASCII, so the harness's text body carries them unchanged.
      method: 'POST', path: CHUNK, body: body.toString('latin1'),
      headers: { 'content-type': type, ...(bearer ? { authorization: `Bearer ${bearer}` } : {}) },
    });
  };

  it('reassembles chunks in order, accepts a repeated chunk, and keeps the digest', async () => {
    const file = Buffer.alloc(2 * MiB + 10, 'x');
    file.write('head', 0);
    file.write('tail', file.length - 4);
    const first = file.subarray(0, 2 * MiB);
    const second = file.subarray(2 * MiB);
    const opts = { total: 2, fileSize: file.length };
    assert.deepEqual((await sendChunk({ ...opts, index: 0, bytes: first })).json,
      { success: true, complete: false, chunkIndex: 0 });
    assert.deepEqual((await sendChunk({ ...opts, index: 0, bytes: first })).json,
      { success: true, complete: false, chunkIndex: 0 }, 'a lost answer lets the launcher send it again');
    const done = await sendChunk({ ...opts, index: 1, bytes: second });
    assert.deepEqual(done.json,
      { success: true, complete: true, chunkIndex: 1, url: `https://talvo.test/logs/${UPLOAD_ID}` });
    const { uploads } = (await control(emu, 'GET', 'log-uploads')).json;
    assert.equal(uploads.length, 1);
    assert.equal(uploads[0].sha256, createHash('sha256').update(file).digest('hex'));
    assert.deepEqual([uploads[0].file_size, uploads[0].total_chunks, uploads[0].account_id],
      [file.length, 2, 1001]);
  });

  it('refuses chunks that do not fit the upload', async () => {
    for (const [options, error] of [
      [{ index: 1, total: 2, fileSize: 2 * MiB + 1, bytes: Buffer.alloc(1) }, `unknown upload ${UPLOAD_ID}`],
      [{ index: 0, total: 1, fileSize: 5, bytes: Buffer.alloc(4) }, 'chunk 0 must hold 5 bytes'],
      [{ index: 0, total: 2, fileSize: 5, bytes: Buffer.alloc(5) }, '"totalChunks" does not match "fileSize"'],
      [{ index: 0, total: 1, fileSize: 5, bytes: Buffer.alloc(5), uploadId: 'XYZ' },
        '"uploadId" must be 32 lower-case hex digits'],
      [{ index: 0, total: 1, fileSize: 5, bytes: Buffer.alloc(5), fileName: 'other' }, 'file name must be chunk_0'],
    ]) {
      const reply = await sendChunk(options);
      assert.deepEqual([reply.status, reply.json], [400, { error }], error);
    }
    const unsigned = await sendChunk({ index: 0, total: 1, fileSize: 1, bytes: Buffer.alloc(1) }, null);
    assert.equal(unsigned.status, 401);
    assert.deepEqual((await control(emu, 'GET', 'log-uploads')).json.uploads, []);
  });

  it('records crash reports with their keys in the order sent', async () => {
    const body = { client_version: '1.2', duration_ms: 5, exit_code: -1, hs_err_path: '', hs_err_tail: '', tail: 't' };
    const reply = await requestJson(emu, {
      method: 'POST', path: '/api/launcher/crash-relay', body, headers: { authorization: `Bearer ${token}` },
    });
    assert.deepEqual(reply.json, { ok: true });
    const missing = await requestJson(emu, {
      method: 'POST', path: '/api/launcher/crash-relay', body: { tail: '' }, headers: { authorization: `Bearer ${token}` },
    });
    assert.deepEqual([missing.status, missing.json], [400, { error: '"client_version" is missing' }]);
    const { relays } = (await control(emu, 'GET', 'crash-relays')).json;
    assert.deepEqual(relays, [{ account_id: 1001, body, keys: Object.keys(body) }]);
  });
});
