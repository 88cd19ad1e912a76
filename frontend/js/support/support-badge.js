// The player's ticket list as the whole page sees it: the sidebar's unread
// badge, refreshed after every sign-in and every 30 seconds while the
// dashboard shows, and the listeners (the support view) that draw the list.
import { currentPane } from '../panes.js';
import { dom, shell } from '../shell-state.js';
import { ticketEntries, unreadCount } from './support-rules.js';

export const TICKET_REFRESH_MS = 30000;

const listeners = new Set();
let timer = null;

// `listener(entries)` after every successful refresh; returns the way to stop.
export function onTicketList(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function showSupportBadge(entries) {
  const badge = dom('supportBadge');
  if (!badge) return;
  const unread = unreadCount(entries);
  badge.textContent = unread > 0 ? String(Math.min(unread, 99)) : '';
  badge.classList.toggle('hide', unread === 0);
}

// Asks for the list; rejects with the native error.
export async function refreshTickets() {
  const entries = ticketEntries(await shell.backend.call('GetSupportTickets'));
  showSupportBadge(entries);
  for (const listener of listeners) listener(entries);
  return entries;
}

// In the background, errors ignored: a signed-out page or an unreachable
// service simply leaves the badge as it was.
export function refreshTicketsQuietly() {
  if (!shell.backend || !shell.user) return;
  refreshTickets().catch(() => {});
}

export function startTicketRefresh() {
  if (timer !== null) return;
  timer = setInterval(() => {
    if (currentPane() === 'dashboard') refreshTicketsQuietly();
  }, TICKET_REFRESH_MS);
}
