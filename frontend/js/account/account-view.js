// The account view: the account's details, its two-factor state, the
// password change, and the active sessions with their revocation. It loads
// afresh on every visit. Every text from the services is set as text.
import { logOutEverywhere } from '../session-end.js';
import { dom, logFailure, setText, shell } from '../shell-state.js';
import { dayOf, errorText, newPasswordProblem, sessionRows } from './account-rules.js';
import {
  isOpen, openDisable, openEnrolment, openRecoveryCodes, wireTwoFactorModal,
} from './twofa-modal.js';

function call(method, ...args) {
  return shell.backend.call(method, ...args);
}

function showMessage(id, text, tone = 'error') {
  const line = dom(id);
  if (!line) return;
  line.textContent = text;
  line.dataset.tone = tone;
  line.classList.toggle('hide', !text);
}

function showTwoFactor(enabled) {
  setText('accountTwofaStatus', enabled ? 'Enabled' : 'Disabled');
  setText('accountTwofaHint', enabled ? 'Your 2FA is active.' : 'Enroll first to see codes');
  dom('accountTwofaEnable').classList.toggle('hide', enabled);
  dom('accountTwofaDisable').classList.toggle('hide', !enabled);
  dom('accountTwofaCodes').classList.toggle('hide', !enabled);
}

function showDiscord(discord) {
  const linked = Boolean(discord && discord.username);
  setText('accountDiscord', linked ? `@${discord.username}` : 'Not linked');
  setText('accountDiscordLink', linked ? 'Manage on web' : 'Link on web');
}

async function loadDetails() {
  // A fresh check of the kept sign-in; the view works without it.
  call('RevalidateStoredToken').catch(logFailure('RevalidateStoredToken'));
  let account = null;
  try {
    account = await call('GetAccount');
  } catch (error) {
    logFailure('GetAccount')(error);
  }
  const user = shell.user;
  let name = account?.name || user?.name || '';
  if (!name && !user) {
    const settings = await call('LoadConfig').catch(logFailure('LoadConfig'));
    name = settings?.username || '';
  }
  setText('accountName', name || '—');
  setText('accountEmail', account?.email || user?.email || '—');
  setText('accountGameName', account?.game_username || user?.game_username || '—');
  setText('accountSince', dayOf(account?.created_at));
  showTwoFactor(account?.two_factor_enabled === true);
  showDiscord(account?.discord);
}

function sessionItem(row) {
  const item = document.createElement('li');
  item.className = 'account-session';
  item.dataset.kind = row.kind;
  const text = document.createElement('div');
  text.className = 'account-session-text';
  const title = document.createElement('p');
  title.className = 'account-session-title';
  title.textContent = row.title;
  const details = document.createElement('p');
  details.className = 'account-session-details';
  details.textContent = row.details;
  text.append(title, details);
  item.append(text);
  if (row.current) {
    const label = document.createElement('span');
    label.className = 'account-session-current';
    label.textContent = 'Current';
    item.append(label);
  } else {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'button button-ghost account-session-revoke';
    button.textContent = 'Revoke';
    button.setAttribute('aria-label', `Revoke ${row.title}`);
    button.addEventListener('click', () => revoke(row, button));
    item.append(button);
  }
  return item;
}

async function loadSessions() {
  const list = dom('accountSessions');
  let sessions;
  try {
    sessions = await call('GetAccountSessions');
  } catch (error) {
    logFailure('GetAccountSessions')(error);
    list.replaceChildren();
    dom('accountSessionsEmpty').classList.add('hide');
    dom('accountSessionsFailed').classList.remove('hide');
    return;
  }
  const rows = sessionRows(sessions);
  list.replaceChildren(...rows.map(sessionItem));
  dom('accountSessionsFailed').classList.add('hide');
  dom('accountSessionsEmpty').classList.toggle('hide', rows.length > 0);
}

async function revoke(row, button) {
  if (!window.confirm(`Revoke ${row.title}? That device will need to sign in again.`)) return;
  showMessage('accountSessionsMessage', '');
  button.disabled = true;
  try {
    await call('RevokeAccountSession', row.kind, row.handle);
  } catch (error) {
    button.disabled = false;
    showMessage('accountSessionsMessage', `Revoke failed: ${errorText(error)}`);
    return;
  }
  await loadSessions();
}

async function revokeAll() {
  if (!window.confirm('Revoke every currently active launcher token and web browser session, including this launcher?')) return;
  const button = dom('accountRevokeAll');
  showMessage('accountSessionsMessage', '');
  button.disabled = true;
  try {
    await logOutEverywhere();
  } catch (error) {
    showMessage('accountSessionsMessage', `Revoke failed: ${errorText(error)}`);
  } finally {
    button.disabled = false;
  }
}

async function changePassword(event) {
  event.preventDefault();
  const current = dom('accountCurrentPassword');
  const fresh = dom('accountNewPassword');
  const confirmation = dom('accountConfirmPassword');
  const problem = newPasswordProblem(fresh.value, confirmation.value);
  if (problem) {
    showMessage('accountPasswordMessage', problem);
    return;
  }
  const submit = dom('accountPasswordSubmit');
  submit.disabled = true;
  showMessage('accountPasswordMessage', '');
  try {
    const message = await call('ChangePassword', current.value, fresh.value, confirmation.value);
    for (const field of [current, fresh, confirmation]) field.value = '';
    showMessage('accountPasswordMessage', message || 'Password changed.', 'notice');
    await loadSessions();
  } catch (error) {
    showMessage('accountPasswordMessage', `Password change failed: ${errorText(error)}`);
  } finally {
    submit.disabled = false;
  }
}

async function viewCodes() {
  showMessage('accountTwofaMessage', '');
  try {
    await openRecoveryCodes();
  } catch (error) {
    showMessage('accountTwofaMessage', `Could not load recovery codes: ${errorText(error)}`);
  }
}

export async function loadAccount() {
  showMessage('accountSessionsMessage', '');
  showMessage('accountTwofaMessage', '');
  await Promise.all([loadDetails(), loadSessions()]);
}

function reloadIfShown() {
  if (dom('accountSessions')?.closest('section.view.active') && !isOpen()) loadAccount().catch(logFailure('account view'));
}

// Wired once, when the page has its fragments.
export function wireAccount() {
  if (!dom('accountSessions')) return;
  wireTwoFactorModal(reloadIfShown);
  dom('accountTwofaEnable').addEventListener('click', () => openEnrolment().catch(logFailure('TwoFactorEnable')));
  dom('accountTwofaDisable').addEventListener('click', openDisable);
  dom('accountTwofaCodes').addEventListener('click', viewCodes);
  dom('accountPasswordForm').addEventListener('submit', changePassword);
  dom('accountRevokeAll').addEventListener('click', revokeAll);
  dom('accountSessionsRetry').addEventListener('click', () => loadSessions());
}
