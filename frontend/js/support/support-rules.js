// The support view's rules, without a DOM: screenshot choice, the report a
// submission sends, ticket list entries, the conversation's lines and the
// hand-off paths. Everything here is pure and tested with node --test.

export const MAX_SCREENSHOTS = 5;
export const MAX_SCREENSHOT_BYTES = 10485760;
export const SCREENSHOT_TYPES = Object.freeze(['image/png', 'image/jpeg', 'image/webp']);
export const SCREENSHOT_REFUSED = 'Choose at most five PNG, JPEG or WebP screenshots, each at most 10 MB.';
export const SUBJECT_MAX = 160;
export const DESCRIPTION_MAX = 2000;
export const REPLY_MAX = 8000;

export const CATEGORIES = Object.freeze([
  ['technical', 'Technical issue'],
  ['bug', 'Bug report'],
  ['account', 'Account help'],
  ['player-report', 'Player report'],
  ['other', 'Other'],
]);

// null when the chosen files may be attached, else the text to show.
export function screenshotProblem(files) {
  if (files.length > MAX_SCREENSHOTS) return SCREENSHOT_REFUSED;
  for (const file of files) {
    if (!SCREENSHOT_TYPES.includes(file.type) || file.size > MAX_SCREENSHOT_BYTES) return SCREENSHOT_REFUSED;
  }
  return null;
}

// What "Create ticket" sends: { payload } or { error }. With diagnostics
// the reviewed preview text is the base (it must be a JSON object); without
// them only the four keys go out.
export function reportPayload({ includeDiagnostics, previewText, previewRequestId, viewRequestId, subject, category, note }) {
  let payload = {};
  if (includeDiagnostics) {
    if (!previewRequestId || previewText.trim() === '') return { error: 'Collect and review the diagnostic preview first.' };
    try {
      payload = JSON.parse(previewText);
    } catch {
      return { error: 'The diagnostic preview is no longer valid JSON. Collect it again or fix it.' };
    }
    if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) {
      return { error: 'The diagnostic preview is no longer valid JSON. Collect it again or fix it.' };
    }
  }
  return {
    payload: {
      ...payload,
      request_id: previewRequestId || viewRequestId,
      subject,
      category,
      note,
    },
  };
}

function text(value) {
  return typeof value === 'string' ? value : '';
}

// The list document's tickets, each { reference, subject, status, unread }.
export function ticketEntries(document) {
  const data = document && document.tickets && Array.isArray(document.tickets.data) ? document.tickets.data : [];
  return data.filter((t) => t && typeof t === 'object').map((t) => ({
    reference: text(t.reference),
    subject: text(t.subject),
    status: text(t.status),
    unread: t.unread === true,
  }));
}

export function unreadCount(entries) {
  return entries.filter((t) => t.unread).length;
}

export function ticketLabel(entry) {
  return `${entry.unread ? '● ' : ''}${entry.reference} · ${entry.subject} · ${entry.status}`;
}

// One message: its header line and its body (shown as text).
export function messageLines(message) {
  let head = `${text(message.author_name)} · ${text(message.created_at)}`;
  if (message.internal === true) head += ' · staff note';
  if (message.edited_at) head += ' · edited';
  return { head, body: message.deleted_at ? '[Message deleted]' : text(message.body) };
}

export function attachmentLabel(attachment) {
  if (attachment.expired_at) return `${text(attachment.name)} · expired`;
  const bytes = Number.isFinite(attachment.bytes) && attachment.bytes > 0 ? attachment.bytes : 0;
  return `${text(attachment.name)} · ${Math.ceil(bytes / 1024)} KB`;
}

// The web paths handed off to the browser. The attachment id comes from the
// services: encoded, so no "/", "?", "#" or ".." in it can change the path.
export function ticketPath(reference) {
  return `/support/${encodeURIComponent(reference)}`;
}

export function attachmentPath(reference, id) {
  return `${ticketPath(reference)}/attachments/${encodeURIComponent(String(id)).replace(/\./g, '%2E')}`;
}

// What the conversation offers for a ticket's status.
export function ticketActions(ticket) {
  const status = text(ticket.status);
  const merged = status === 'merged';
  return {
    toggle: merged ? null : status === 'closed' ? 'Reopen ticket' : 'Close ticket',
    closeNext: status !== 'closed',
    reply: !merged && status !== 'closed',
    destination: merged && text(ticket.destination) !== '' ? text(ticket.destination) : null,
  };
}

// The base64 text of a "data:" URL as FileReader gives it.
export function dataUrlBase64(url) {
  const comma = url.indexOf(',');
  return comma < 0 ? '' : url.slice(comma + 1);
}
