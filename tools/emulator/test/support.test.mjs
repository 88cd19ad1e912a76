import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { DEMO_STAFF, control, encodeForm, request, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const RID = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

async function multipart(fields) {
  const form = new FormData();
  for (const [name, value, fileName] of fields) {
    if (fileName) form.append(name, new Blob([value], { type: 'image/png' }), fileName);
    else form.append(name, value);
  }
  return encodeForm(form);
}

describe('support desk', () => {
  let emu;
  let token;
  before(async () => { emu = await startEmulator(); });
  after(() => emu.stop());
  beforeEach(async () => {
    await control(emu, 'POST', 'reset');
    token = await signIn(emu);
  });

  const call = (method, path, body, bearer = token) => requestJson(emu, {
    method, path, body, headers: bearer ? { authorization: `Bearer ${bearer}` } : {},
  });
  const report = (body) => call('POST', '/api/launcher/diagnostics', body);
  const desk = async () => (await control(emu, 'GET', 'support')).json;
  const upload = async (reference, requestId, bytes) => {
    const form = await multipart([['request_id', requestId], ['screenshots[]', bytes, 'screenshot.png']]);
    return request(emu, {
      method: 'POST', path: `/api/support/tickets/${reference}/attachments`, body: form.body,
      headers: { authorization: `Bearer ${token}`, 'content-type': form.type },
    });
  };

  it('opens one ticket per report request id, with the note as its first message', async () => {
    const first = await report({ request_id: RID(1), subject: 'Crash', category: 'bug', note: 'It crashed' });
    assert.equal(first.status, 201);
    assert.match(first.json.ticket_id, /^[A-Z0-9]{8,32}$/);
    const again = await report({ request_id: RID(1), subject: 'Crash', category: 'bug', note: 'It crashed' });
    assert.equal(again.json.ticket_id, first.json.ticket_id, 'a repeated request id opens no second ticket');
    const other = await report({ request_id: RID(2), subject: 'Other' });
    assert.notEqual(other.json.ticket_id, first.json.ticket_id);
    const state = await desk();
    assert.equal(state.tickets.length, 2);
    assert.equal(state.diagnostics.length, 3, 'every report body is kept for the tests');
    const list = await call('GET', '/api/support/tickets');
    assert.deepEqual(list.json.tickets.data.map((t) => t.subject), ['Other', 'Crash']);
    const ticket = await call('GET', `/api/support/tickets/${first.json.ticket_id}`);
    assert.deepEqual(ticket.json.messages.map((m) => [m.author_name, m.body]), [['Demo Player', 'It crashed']]);
  });

  it('refuses every route without a token and hides other accounts\' tickets', async () => {
    const { json: { ticket_id: reference } } = await report({ request_id: RID(1), subject: 'Mine' });
    for (const [method, path] of [['GET', '/api/support/tickets'], ['GET', `/api/support/tickets/${reference}`],
      ['POST', '/api/launcher/diagnostics']]) {
      assert.equal((await call(method, path, method === 'POST' ? {} : undefined, null)).status, 401, path);
    }
    const staff = await signIn(emu, DEMO_STAFF);
    assert.equal((await call('GET', `/api/support/tickets/${reference}`, undefined, staff)).status, 404);
  });

  it('keeps replies and uploads idempotent per request id, and staff replies mark the ticket unread', async () => {
    const { json: { ticket_id: reference } } = await report({ request_id: RID(1), subject: 'S' });
    for (let i = 0; i < 2; i += 1) {
      assert.equal((await call('POST', `/api/support/tickets/${reference}/messages`,
        { body: 'hello', request_id: RID(7) })).status, 201);
    }
    const bytes = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 1, 2, 255]);
    assert.equal((await upload(reference, RID(8), bytes)).status, 201);
    assert.equal((await upload(reference, RID(8), bytes)).status, 201);
    await control(emu, 'POST', `support/tickets/${reference}/staff-reply`, { body: 'We are on it' });
    assert.equal((await call('GET', '/api/support/tickets')).json.tickets.data[0].unread, true);
    const ticket = (await call('GET', `/api/support/tickets/${reference}`)).json;
    assert.deepEqual(ticket.messages.map((m) => m.body), ['hello', 'We are on it']);
    assert.equal(ticket.attachments.length, 1);
    assert.equal(ticket.attachments[0].bytes, bytes.length);
    assert.equal((await call('GET', '/api/support/tickets')).json.tickets.data[0].unread, false, 'read now');
  });

  it('closes, reopens, merges and expires, and fails uploads on request', async () => {
    const { json: { ticket_id: a } } = await report({ request_id: RID(1), subject: 'A' });
    const { json: { ticket_id: b } } = await report({ request_id: RID(2), subject: 'B' });
    assert.equal((await call('PATCH', `/api/support/tickets/${a}`, { status: 'closed' })).status, 200);
    assert.equal((await call('POST', `/api/support/tickets/${a}/messages`, { body: 'x', request_id: RID(3) })).status,
      409);
    assert.equal((await call('PATCH', `/api/support/tickets/${a}`, { status: 'open' })).status, 200);
    assert.equal((await call('PATCH', `/api/support/tickets/${a}`, { status: 'gone' })).status, 422);

    await control(emu, 'POST', 'support/upload-faults', { accept: 1, fail: 1 });
    assert.equal((await upload(a, RID(4), Buffer.from('one'))).status, 201);
    assert.equal((await upload(a, RID(5), Buffer.from('two'))).status, 503);
    assert.equal((await upload(a, RID(5), Buffer.from('two'))).status, 201);
    const [first] = (await call('GET', `/api/support/tickets/${a}`)).json.attachments;
    await control(emu, 'POST', `support/tickets/${a}/attachments/${first.id}/expire`, {});
    await control(emu, 'POST', 'support/merge', { from: a, into: b });
    const merged = (await call('GET', `/api/support/tickets/${a}`)).json;
    assert.equal(merged.status, 'merged');
    assert.equal(merged.destination, b);
    assert.notEqual(merged.attachments[0].expired_at, null);
    assert.equal(merged.attachments.length, 2);
  });
});
