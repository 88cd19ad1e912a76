// The services' log ingest: the launcher forwards the game client's log records here
// in batches, each tagged with the game session the client announced. Accepted
// batches are kept so tests can read back what arrived.
//
//   POST /api/launcher/log-ingest     {entries: [{level, logger?, msg, ts, throwable?}], session_uuid}
//                                     with the bearer token; {accepted: N}
//   GET  /__emulator/log-ingest       {batches: [{account_id, session_uuid, entries}]}, oldest first
//   DELETE /__emulator/log-ingest     forgets them

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

// The latest batches kept; a flood of records must not grow the emulator without end.
export const KEPT_BATCHES = 10000;

const REQUIRED = ['level', 'msg', 'ts'];
const OPTIONAL = ['logger', 'throwable'];
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function checkEntry(entry, index) {
  if (!isObject(entry)) throw new HttpError(400, `entries[${index}] must be an object`);
  for (const key of REQUIRED) {
    if (typeof entry[key] !== 'string') throw new HttpError(400, `entries[${index}].${key} must be a string`);
  }
  for (const key of OPTIONAL) {
    if (entry[key] !== undefined && typeof entry[key] !== 'string') {
      throw new HttpError(400, `entries[${index}].${key} must be a string`);
    }
  }
}

function ingest(state, ctx) {
  const account = bearerAccount(state, ctx);
  const body = ctx.json();
  if (!isObject(body) || !Array.isArray(body.entries)) throw new HttpError(400, '"entries" must be an array');
  if (typeof body.session_uuid !== 'string' || body.session_uuid === '') {
    throw new HttpError(400, '"session_uuid" must be a non-empty string');
  }
  body.entries.forEach(checkEntry);
  state.logIngest.push({ account_id: account.id, session_uuid: body.session_uuid, entries: body.entries });
  if (state.logIngest.length > KEPT_BATCHES) state.logIngest.splice(0, state.logIngest.length - KEPT_BATCHES);
  return jsonAnswer(200, { accepted: body.entries.length });
}

export function registerLogIngestRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/log-ingest`, (ctx) => ingest(state, ctx));
  router.get('/__emulator/log-ingest', () => jsonAnswer(200, { batches: state.logIngest }));
  router.delete('/__emulator/log-ingest', () => {
    state.logIngest = [];
    return jsonAnswer(200, { ok: true });
  });
}
