// The support desk as the services keep it: tickets opened by diagnostic
// reports, their conversations and screenshot attachments. Repeats are safe
// the way the services make them safe: a report, a reply and an upload each
// carry a request id, and a request id seen before answers what it answered
// the first time without adding anything.

import { randomBytes } from 'node:crypto';

import { HttpError } from './answer.mjs';
import { sha256Hex } from './multipart.mjs';

const REFERENCE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

function newReference(taken) {
  for (;;) {
    const bytes = randomBytes(10);
    let reference = 'T';
    for (const byte of bytes) reference += REFERENCE_ALPHABET[byte % REFERENCE_ALPHABET.length];
    if (!taken.has(reference)) return reference;
  }
}

function now() {
  return new Date().toISOString();
}

export class SupportDesk {
  #tickets = new Map();  // reference -> ticket, in creation order
  #reports = new Map();  // `${account_id}:${request_id}` -> reference
  #nextMessageId = 1;
  #nextAttachmentId = 1;
  // Uploads to let through before failing, and how many to fail: a test's way
  // to break a ticket's screenshot uploads part way.
  uploadFaults = { accept: 0, fail: 0 };
  diagnostics = [];  // every accepted report body, oldest first (repeats too)

  // The report opens a ticket, once per request id and account.
  openFromReport(account, report) {
    this.diagnostics.push({ account_id: account.id, body: report });
    const key = typeof report.request_id === 'string' && report.request_id !== ''
      ? `${account.id}:${report.request_id}` : null;
    if (key && this.#reports.has(key)) return this.#tickets.get(this.#reports.get(key));
    const ticket = {
      reference: newReference(this.#tickets),
      account_id: account.id,
      subject: typeof report.subject === 'string' && report.subject !== '' ? report.subject : 'Support report',
      category: typeof report.category === 'string' ? report.category : 'technical',
      status: 'open',
      unread: false,
      discord_url: null,
      destination: null,
      created_at: now(),
      messages: [],
      attachments: [],
      uploadRequests: new Set(),
    };
    this.#tickets.set(ticket.reference, ticket);
    if (key) this.#reports.set(key, ticket.reference);
    const note = typeof report.note === 'string' ? report.note : '';
    if (note !== '') this.#addMessage(ticket, account.name, note, false, null);
    return ticket;
  }

  // The account's ticket, or 404 (another account's ticket is not found either).
  ticketOf(account, reference) {
    const ticket = this.#tickets.get(reference);
    if (!ticket || ticket.account_id !== account.id) throw new HttpError(404, 'ticket not found');
    return ticket;
  }

  ticket(reference) {
    const ticket = this.#tickets.get(reference);
    if (!ticket) throw new HttpError(404, 'ticket not found');
    return ticket;
  }

  ticketsOf(account) {
    return [...this.#tickets.values()].filter((t) => t.account_id === account.id).reverse();
  }

  all() {
    return [...this.#tickets.values()];
  }

  reply(ticket, author, body, requestId) {
    const seen = ticket.messages.find((m) => m.request_id !== null && m.request_id === requestId);
    if (seen) return seen;
    if (ticket.status === 'closed' || ticket.status === 'merged') throw new HttpError(409, 'ticket is closed');
    return this.#addMessage(ticket, author, body, false, requestId);
  }

  staffReply(ticket, { body, author_name: author = 'Talvo Support', internal = false }) {
    const message = this.#addMessage(ticket, author, body, internal === true, null);
    if (!message.internal) ticket.unread = true;
    return message;
  }

  // The files of one upload; a request id seen before on this ticket adds nothing.
  attach(ticket, requestId, files) {
    if (ticket.uploadRequests.has(requestId)) return [];
    if (this.uploadFaults.accept > 0) {
      this.uploadFaults.accept -= 1;
    } else if (this.uploadFaults.fail > 0) {
      this.uploadFaults.fail -= 1;
      throw new HttpError(503, 'attachment storage unavailable');
    }
    ticket.uploadRequests.add(requestId);
    const added = files.map((file) => ({
      id: `att${this.#nextAttachmentId++}`,
      name: file.fileName,
      bytes: file.bytes.length,
      expired_at: null,
      type: file.type,
      sha256: sha256Hex(file.bytes),
      request_id: requestId,
    }));
    ticket.attachments.push(...added);
    return added;
  }

  merge(from, into) {
    from.status = 'merged';
    from.destination = into.reference;
  }

  #addMessage(ticket, author, body, internal, requestId) {
    const message = {
      id: this.#nextMessageId++,
      author_name: author,
      created_at: now(),
      internal,
      edited_at: null,
      deleted_at: null,
      body,
      request_id: requestId,
    };
    ticket.messages.push(message);
    return message;
  }
}

// What the player's launcher is shown: no internal bookkeeping.
export function listEntry(ticket) {
  return { reference: ticket.reference, subject: ticket.subject, status: ticket.status, unread: ticket.unread };
}

export function ticketDocument(ticket) {
  return {
    reference: ticket.reference,
    subject: ticket.subject,
    category: ticket.category,
    status: ticket.status,
    discord_url: ticket.discord_url,
    destination: ticket.destination,
    created_at: ticket.created_at,
    messages: ticket.messages.map(({ request_id: _unused, ...message }) => message),
    attachments: ticket.attachments.map(({ id, name, bytes, expired_at }) => ({ id, name, bytes, expired_at })),
  };
}

// What a test reads back through the control endpoint: everything.
export function controlDocument(ticket) {
  const { uploadRequests, ...rest } = ticket;
  return { ...rest, upload_requests: [...uploadRequests] };
}
