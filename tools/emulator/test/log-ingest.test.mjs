import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { control, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const INGEST = '/api/launcher/log-ingest';
const SESSION = '0b7e2c9e-8d4f-4c55-9a57-3f0c1e2d4b6a';
const ENTRY = { level: 'INFO', logger: 'standin', msg: 'record 1 of 1', ts: '2025-01-01T00:00:00Z' };

describe('log ingest', () => {
  let emu;
  let token;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    token = await signIn(emu);
  });

  const send = (body, bearer = token) => requestJson(emu, {
    method: 'POST', path: INGEST, body, headers: bearer ? { authorization: `Bearer ${bearer}` } : {},
  });
  const batches = async () => (await control(emu, 'GET', 'log-ingest')).json.batches;

  it('accepts batches for the signed-in account and keeps them in arrival order', async () => {
    const second = { level: 'WARN', msg: 'two', ts: '2025-01-01T00:00:01Z', throwable: 'java.lang.Error' };
    assert.deepEqual((await send({ entries: [ENTRY], session_uuid: SESSION })).json, { accepted: 1 });
    assert.deepEqual((await send({ entries: [second, ENTRY], session_uuid: 'other' })).json, { accepted: 2 });
    assert.deepEqual(await batches(), [
      { account_id: 1001, session_uuid: SESSION, entries: [ENTRY] },
      { account_id: 1001, session_uuid: 'other', entries: [second, ENTRY] },
    ]);
    await control(emu, 'POST', 'reset');
    assert.deepEqual(await batches(), [], 'a reset forgets them');
  });

  it('refuses a missing or unknown token like every identity route', async () => {
    for (const bearer of [null, 'tlv_unknown']) {
      const reply = await send({ entries: [ENTRY], session_uuid: SESSION }, bearer);
      assert.deepEqual([reply.status, reply.json], [401, { error: 'unauthorized' }], String(bearer));
    }
    assert.deepEqual(await batches(), []);
  });

  it('refuses malformed batches and keeps none of them', async () => {
    for (const [body, error] of [
      [[], '"entries" must be an array'],
      [{ session_uuid: SESSION }, '"entries" must be an array'],
      [{ entries: [ENTRY] }, '"session_uuid" must be a non-empty string'],
      [{ entries: [ENTRY], session_uuid: '' }, '"session_uuid" must be a non-empty string'],
      [{ entries: ['text'], session_uuid: SESSION }, 'entries[0] must be an object'],
      [{ entries: [ENTRY, { ...ENTRY, ts: undefined }], session_uuid: SESSION }, 'entries[1].ts must be a string'],
      [{ entries: [{ ...ENTRY, logger: 7 }], session_uuid: SESSION }, 'entries[0].logger must be a string'],
    ]) {
      const reply = await send(body);
      assert.deepEqual([reply.status, reply.json], [400, { error }], JSON.stringify(body));
    }
    assert.deepEqual(await batches(), []);
  });
});
