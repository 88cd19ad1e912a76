// The support view: a report form that becomes a ticket, and the player's
// tickets with their conversations. Wired once; every visit refreshes the
// list.
import { registerViewLoader } from '../navigation.js';
import { dom, shell } from '../shell-state.js';
import { refreshTickets } from './support-badge.js';
import { wireReport } from './support-report.js';
import { openTicket, wireTickets } from './support-tickets.js';

function showStatus(text, tone) {
  const status = dom('supportStatus');
  status.textContent = text;
  status.classList.toggle('hide', text === '');
  if (tone) status.dataset.tone = tone;
  else delete status.dataset.tone;
}

function refreshList() {
  return refreshTickets().catch((error) => showStatus(error.message, 'error'));
}

export function startView() {
  // Without the launcher's native side there is nothing to send or read.
  if (!shell.backend) {
    showStatus('Sign in using the Talvo launcher to open support.');
    return;
  }
  wireReport({
    status: showStatus,
    opened: async (reference) => {
      await openTicket(reference).catch((error) => showStatus(error.message, 'error'));
      await refreshList();
    },
  });
  wireTickets({ status: showStatus });
  dom('supportRefresh').addEventListener('click', refreshList);
  dom('supportWebsite').addEventListener('click', () => {
    shell.backend.call('OpenWithHandoff', '/support').catch((error) => showStatus(error.message, 'error'));
  });
  registerViewLoader('support', refreshList);
}
