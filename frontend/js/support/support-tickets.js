// The ticket half of the support view: the list, one conversation with its
// messages and attachments, close and reopen, and the reply form, whose
// request id survives a failed send so a retry can't post twice. Every text
// from the services is set as text, never as markup.
import { dom, logFailure, shell } from '../shell-state.js';
import { onTicketList, refreshTickets } from './support-badge.js';
import {
  attachmentLabel, attachmentPath, messageLines, ticketActions, ticketLabel, ticketPath,
} from './support-rules.js';

const state = {
  open: '',  // the reference of the conversation shown
  ticket: null,
  replyRequestId: crypto.randomUUID(),
};

let showStatus = () => {};

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function drawList(entries) {
  dom('supportTicketsEmpty').classList.toggle('hide', entries.length > 0);
  dom('supportTickets').replaceChildren(...entries.map((entry) => {
    const item = element('li', 'support-ticket-item');
    const button = element('button', 'support-ticket', ticketLabel(entry));
    button.type = 'button';
    button.dataset.reference = entry.reference;
    if (entry.unread) button.classList.add('unread');
    if (entry.reference === state.open) button.setAttribute('aria-current', 'true');
    button.addEventListener('click', () => {
      openTicket(entry.reference).catch((error) => showStatus(error.message, 'error'));
    });
    item.append(button);
    return item;
  }));
}

function handOff(path) {
  shell.backend.call('OpenWithHandoff', path).catch((error) => showStatus(error.message, 'error'));
}

function drawMessages(messages) {
  dom('supportMessages').replaceChildren(...messages.filter((m) => m && typeof m === 'object').map((message) => {
    const { head, body } = messageLines(message);
    const item = element('li', message.internal === true ? 'support-message internal' : 'support-message');
    item.append(element('p', 'support-message-head', head), element('p', 'support-message-body', body));
    return item;
  }));
}

function drawAttachments(reference, attachments) {
  dom('supportAttachments').replaceChildren(...attachments.filter((a) => a && typeof a === 'object').map((attachment) => {
    const item = element('li', 'support-attachment');
    item.append(element('span', 'support-attachment-name', attachmentLabel(attachment)));
    if (!attachment.expired_at) {
      const download = element('button', 'button button-ghost', 'Download securely');
      download.type = 'button';
      download.addEventListener('click', () => handOff(attachmentPath(reference, attachment.id)));
      item.append(download);
    }
    return item;
  }));
}

function drawTicket(reference, ticket) {
  const actions = ticketActions(ticket);
  dom('supportConversation').classList.remove('hide');
  dom('supportTicketHeading').textContent = `${reference} · ${typeof ticket.subject === 'string' ? ticket.subject : ''}`;
  dom('supportOpenDiscord').classList.toggle('hide', typeof ticket.discord_url !== 'string' || ticket.discord_url === '');
  const next = dom('supportContinue');
  next.classList.toggle('hide', actions.destination === null);
  next.textContent = actions.destination ? `Continue in ${actions.destination}` : '';
  const toggle = dom('supportToggleClosed');
  toggle.classList.toggle('hide', actions.toggle === null);
  toggle.textContent = actions.toggle ?? '';
  dom('ticketReplyForm').classList.toggle('hide', !actions.reply);
  drawMessages(Array.isArray(ticket.messages) ? ticket.messages : []);
  drawAttachments(reference, Array.isArray(ticket.attachments) ? ticket.attachments : []);
}

export async function openTicket(reference) {
  const ticket = await shell.backend.call('GetSupportTicket', reference);
  if (state.open !== reference) state.replyRequestId = crypto.randomUUID();
  state.open = reference;
  state.ticket = ticket;
  drawTicket(reference, ticket);
  for (const button of dom('supportTickets').querySelectorAll('.support-ticket')) {
    button.toggleAttribute('aria-current', button.dataset.reference === reference);
  }
}

async function reloadTicket() {
  await openTicket(state.open);
  await refreshTickets();
}

async function toggleClosed() {
  const button = dom('supportToggleClosed');
  button.disabled = true;
  try {
    await shell.backend.call('SetSupportTicketClosed', state.open, ticketActions(state.ticket).closeNext);
    await reloadTicket();
  } catch (error) {
    showStatus(error.message, 'error');
  } finally {
    button.disabled = false;
  }
}

async function reply(event) {
  event.preventDefault();
  const form = dom('ticketReplyForm');
  if (!form.reportValidity()) return;
  const button = dom('ticketReplySend');
  button.disabled = true;
  try {
    await shell.backend.call('ReplySupportTicket', state.open, dom('ticketReplyText').value, state.replyRequestId);
    state.replyRequestId = crypto.randomUUID();
    dom('ticketReplyText').value = '';
    await reloadTicket();
  } catch (error) {
    showStatus(error.message, 'error');
  } finally {
    button.disabled = false;
  }
}

export function wireTickets({ status }) {
  showStatus = status;
  onTicketList(drawList);
  dom('supportOpenTicket').addEventListener('click', () => handOff(ticketPath(state.open)));
  dom('supportOpenDiscord').addEventListener('click', () => {
    shell.backend.call('OpenExternal', state.ticket.discord_url).catch(logFailure('OpenExternal'));
  });
  dom('supportContinue').addEventListener('click', () => {
    const { destination } = ticketActions(state.ticket);
    if (destination) openTicket(destination).catch((error) => showStatus(error.message, 'error'));
  });
  dom('supportToggleClosed').addEventListener('click', toggleClosed);
  dom('ticketReplyForm').addEventListener('submit', reply);
}
