// The services' client-log upload and crash relay.
//
//   POST /api/launcher/log-upload/chunk  multipart form with the bearer token: a file
//        field "chunk" (file name "chunk_<index>") and the text fields "chunkIndex",
//        "totalChunks", "uploadId" (32 lower-case hex), "filename", "fileSize".
//        Chunks arrive in order; every chunk but the last holds exactly 2 MiB. The
//        same chunk sent again (an answer lost on the way) is accepted once more.
//        {success: true, complete: false, chunkIndex} until the last chunk, then
//        {success: true, complete: true, chunkIndex, url} with the link to the log.
//   POST /api/launcher/crash-relay       a crash report (JSON) with the bearer token
//   GET/DELETE /__emulator/log-uploads   the finished uploads {uploads: [{upload_id,
//        account_id, filename, file_size, total_chunks, sha256, url}]}, oldest first
//   GET/DELETE /__emulator/crash-relays  the reports {relays: [{account_id, body}]}

import { createHash } from 'node:crypto';

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { readForm } from '../lib/multipart.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

export const CHUNK_BYTES = 2 * 1024 * 1024;
// Kept so a flood cannot grow the emulator without end.
const KEPT_RECORDS = 1000;
const RELAY_KEYS = ['client_version', 'duration_ms', 'exit_code', 'hs_err_path', 'hs_err_tail', 'tail'];

function wholeNumber(fields, name) {
  const text = fields.get(name);
  if (text === undefined || !/^\d{1,15}$/.test(text)) throw new HttpError(400, `"${name}" must be a whole number`);
  return Number(text);
}

function textFields(form) {
  const fields = new Map();
  for (const field of form) {
    if (field.fileName === null) fields.set(field.name, field.bytes.toString('utf8'));
  }
  return fields;
}

function keep(list, record) {
  list.push(record);
  if (list.length > KEPT_RECORDS) list.splice(0, list.length - KEPT_RECORDS);
}

async function acceptChunk(state, ctx) {
  const account = bearerAccount(state, ctx);
  const form = await readForm(ctx);
  const files = form.filter((f) => f.fileName !== null);
  if (files.length !== 1 || files[0].name !== 'chunk') throw new HttpError(400, 'expected one file field "chunk"');
  const fields = textFields(form);
  const index = wholeNumber(fields, 'chunkIndex');
  const total = wholeNumber(fields, 'totalChunks');
  const fileSize = wholeNumber(fields, 'fileSize');
  const uploadId = fields.get('uploadId') ?? '';
  const filename = fields.get('filename') ?? '';
  if (!/^[0-9a-f]{32}$/.test(uploadId)) throw new HttpError(400, '"uploadId" must be 32 lower-case hex digits');
  if (filename === '') throw new HttpError(400, '"filename" must not be empty');
  if (fileSize < 1 || total !== Math.floor((fileSize - 1) / CHUNK_BYTES) + 1) {
    throw new HttpError(400, '"totalChunks" does not match "fileSize"');
  }
  if (index >= total) throw new HttpError(400, '"chunkIndex" out of range');
  const chunk = files[0];
  if (chunk.fileName !== `chunk_${index}`) throw new HttpError(400, `file name must be chunk_${index}`);
  const expected = index < total - 1 ? CHUNK_BYTES : fileSize - CHUNK_BYTES * (total - 1);
  if (chunk.bytes.length !== expected) throw new HttpError(400, `chunk ${index} must hold ${expected} bytes`);

  let upload = state.logUploadsOpen.get(uploadId);
  if (!upload) {
    if (index !== 0) throw new HttpError(400, `unknown upload ${uploadId}`);
    upload = { accountId: account.id, filename, fileSize, total, hash: createHash('sha256'), next: 0, last: null };
    state.logUploadsOpen.set(uploadId, upload);
    if (state.logUploadsOpen.size > KEPT_RECORDS) {
      state.logUploadsOpen.delete(state.logUploadsOpen.keys().next().value);
    }
  }
  if (upload.accountId !== account.id || upload.fileSize !== fileSize || upload.total !== total) {
    throw new HttpError(400, 'chunk does not belong to this upload');
  }
  const repeat = index === upload.next - 1 && upload.last !== null && chunk.bytes.equals(upload.last);
  if (!repeat) {
    if (index !== upload.next) throw new HttpError(400, `expected chunk ${upload.next}, got ${index}`);
    upload.hash.update(chunk.bytes);
    upload.last = chunk.bytes;
    upload.next += 1;
  }
  if (upload.next < total) return jsonAnswer(200, { success: true, complete: false, chunkIndex: index });

  if (!upload.finished) {
    upload.finished = {
      upload_id: uploadId,
      account_id: account.id,
      filename,
      file_size: fileSize,
      total_chunks: total,
      sha256: upload.hash.digest('hex'),
      url: `https://talvo.test/logs/${uploadId}`,
    };
    upload.last = null;
    keep(state.logUploads, upload.finished);
  }
  return jsonAnswer(200, { success: true, complete: true, chunkIndex: index, url: upload.finished.url });
}

function acceptRelay(state, ctx) {
  const account = bearerAccount(state, ctx);
  const body = ctx.json();
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'crash report must be an object');
  }
  for (const key of RELAY_KEYS) {
    if (!(key in body)) throw new HttpError(400, `"${key}" is missing`);
  }
  keep(state.crashRelays, { account_id: account.id, body, keys: Object.keys(body) });
  return jsonAnswer(200, { ok: true });
}

export function registerLogUploadRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/log-upload/chunk`, (ctx) => acceptChunk(state, ctx));
  router.post(`${LAUNCHER_API_BASE}/crash-relay`, (ctx) => acceptRelay(state, ctx));
  router.get('/__emulator/log-uploads', () => jsonAnswer(200, { uploads: state.logUploads }));
  router.delete('/__emulator/log-uploads', () => {
    state.logUploads = [];
    state.logUploadsOpen = new Map();
    return jsonAnswer(200, { ok: true });
  });
  router.get('/__emulator/crash-relays', () => jsonAnswer(200, { relays: state.crashRelays }));
  router.delete('/__emulator/crash-relays', () => {
    state.crashRelays = [];
    return jsonAnswer(200, { ok: true });
  });
}
