// Support reports and tickets: the diagnostics report that opens a ticket, the
// player's ticket list, one ticket's conversation, replies, screenshot uploads
// (multipart) and closing or reopening. Every route needs the bearer token.

import { HttpError, jsonAnswer } from '../lib/answer.mjs';
import { bearerAccount } from '../lib/identity.mjs';
import { readForm } from '../lib/multipart.mjs';
import { listEntry, ticketDocument } from '../lib/support-tickets.mjs';
import { LAUNCHER_API_BASE } from './launcher.mjs';

export const TICKETS_BASE = '/api/support/tickets';
const REQUEST_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const MAX_BODY = 8000;

function jsonObject(ctx) {
  const value = ctx.json();
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new HttpError(400, 'request body must be a JSON object');
  }
  return value;
}

function requestId(value) {
  if (typeof value !== 'string' || !REQUEST_ID.test(value)) throw new HttpError(422, 'invalid request_id');
  return value;
}

function report(state, ctx) {
  const account = bearerAccount(state, ctx);
  const body = jsonObject(ctx);
  const ticket = state.support.openFromReport(account, body);
  return jsonAnswer(201, { ticket_id: ticket.reference });
}

function reply(state, ctx) {
  const account = bearerAccount(state, ctx);
  const ticket = state.support.ticketOf(account, ctx.params.reference);
  const body = jsonObject(ctx);
  if (typeof body.body !== 'string' || body.body.trim() === '' || body.body.length > MAX_BODY) {
    throw new HttpError(422, 'reply body must be 1 to 8000 characters');
  }
  const message = state.support.reply(ticket, account.name, body.body, requestId(body.request_id));
  return jsonAnswer(201, { ok: true, message_id: message.id });
}

async function upload(state, ctx) {
  const account = bearerAccount(state, ctx);
  const ticket = state.support.ticketOf(account, ctx.params.reference);
  const fields = await readForm(ctx);
  const id = fields.find((f) => f.name === 'request_id' && f.fileName === null);
  const files = fields.filter((f) => f.name === 'screenshots[]' && f.fileName !== null);
  if (!id) throw new HttpError(422, 'missing request_id');
  if (files.length === 0) throw new HttpError(422, 'no screenshots');
  const added = state.support.attach(ticket, requestId(id.bytes.toString('utf8')), files);
  return jsonAnswer(201, { attachments: added.map(({ id: attachment, name, bytes }) => ({ id: attachment, name, bytes })) });
}

function setStatus(state, ctx) {
  const account = bearerAccount(state, ctx);
  const ticket = state.support.ticketOf(account, ctx.params.reference);
  const { status } = jsonObject(ctx);
  if (status !== 'open' && status !== 'closed') throw new HttpError(422, 'status must be open or closed');
  if (ticket.status === 'merged') throw new HttpError(409, 'ticket was merged');
  ticket.status = status;
  return jsonAnswer(200, { ok: true, status });
}

export function registerSupportRoutes(router, state) {
  router.post(`${LAUNCHER_API_BASE}/diagnostics`, (ctx) => report(state, ctx));
  router.get(TICKETS_BASE, (ctx) => {
    const account = bearerAccount(state, ctx);
    const data = state.support.ticketsOf(account).map(listEntry);
    return jsonAnswer(200, { tickets: { data, total: data.length } });
  });
  // Reading a ticket marks it read.
  router.get(`${TICKETS_BASE}/:reference`, (ctx) => {
    const ticket = state.support.ticketOf(bearerAccount(state, ctx), ctx.params.reference);
    ticket.unread = false;
    return jsonAnswer(200, ticketDocument(ticket));
  });
  router.patch(`${TICKETS_BASE}/:reference`, (ctx) => setStatus(state, ctx));
  router.post(`${TICKETS_BASE}/:reference/messages`, (ctx) => reply(state, ctx));
  router.post(`${TICKETS_BASE}/:reference/attachments`, (ctx) => upload(state, ctx));
}

// What staff do, played through the control endpoint.
export function registerSupportControlRoutes(router, state) {
  router.get('/__emulator/support', () => jsonAnswer(200, {
    tickets: state.support.all().map((t) => ({ ...ticketDocument(t), account_id: t.account_id,
      unread: t.unread, attachments: t.attachments, messages: t.messages })),
    diagnostics: state.support.diagnostics,
  }));
  router.post('/__emulator/support/tickets/:reference/staff-reply', (ctx) => {
    const body = jsonObject(ctx);
    if (typeof body.body !== 'string') throw new HttpError(400, '"body" must be a string');
    const message = state.support.staffReply(state.support.ticket(ctx.params.reference), body);
    return jsonAnswer(200, { ok: true, message_id: message.id });
  });
  router.post('/__emulator/support/merge', (ctx) => {
    const { from, into } = jsonObject(ctx);
    state.support.merge(state.support.ticket(from), state.support.ticket(into));
    return jsonAnswer(200, { ok: true });
  });
  router.post('/__emulator/support/tickets/:reference/attachments/:id/expire', (ctx) => {
    const ticket = state.support.ticket(ctx.params.reference);
    const attachment = ticket.attachments.find((a) => a.id === ctx.params.id);
    if (!attachment) throw new HttpError(404, 'attachment not found');
    attachment.expired_at = new Date().toISOString();
    return jsonAnswer(200, { ok: true });
  });
  router.post('/__emulator/support/discord', (ctx) => {
    const { reference, url } = jsonObject(ctx);
    state.support.ticket(reference).discord_url = url;
    return jsonAnswer(200, { ok: true });
  });
  // {accept, fail}: the next `accept` uploads succeed, the `fail` after them answer 503.
  router.post('/__emulator/support/upload-faults', (ctx) => {
    const { accept = 0, fail = 0 } = jsonObject(ctx);
    if (!Number.isSafeInteger(accept) || !Number.isSafeInteger(fail) || accept < 0 || fail < 0) {
      throw new HttpError(400, '"accept" and "fail" must be counts');
    }
    state.support.uploadFaults = { accept, fail };
    return jsonAnswer(200, { ok: true });
  });
}
