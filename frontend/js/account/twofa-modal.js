// The two-factor dialog of the account view: enrolment (QR code, secret,
// code), turning two-factor off with the password, and the recovery codes.
// Every text from the services goes in as text; the QR code as an image.
import { dom, logFailure, shell } from '../shell-state.js';
import { errorText, svgImageSource } from './account-rules.js';

const COPIED_MS = 1500;
const CODE_LENGTH = 6;
const STEPS = ['enroll', 'password', 'codes'];

const modal = {
  step: null,
  codes: [],
  opener: null,
  onReload: () => {},
  copyTimer: null,
};

function call(method, ...args) {
  return shell.backend.call(method, ...args);
}

function showError(text) {
  const line = dom('twofaModalError');
  line.textContent = text;
  line.classList.toggle('hide', !text);
}

function setBusy(busy) {
  for (const id of ['twofaConfirm', 'twofaDisable']) dom(id).disabled = busy;
}

function showStep(step, title) {
  modal.step = step;
  dom('twofaModalTitle').textContent = title;
  for (const name of STEPS) dom(`twofaStep${name[0].toUpperCase()}${name.slice(1)}`).classList.toggle('hide', name !== step);
  dom('twofaConfirm').classList.toggle('hide', step !== 'enroll');
  dom('twofaDisable').classList.toggle('hide', step !== 'password');
  dom('twofaDone').classList.toggle('hide', step !== 'codes');
  dom('twofaCancel').classList.toggle('hide', step === 'codes');
}

function clearInputs() {
  for (const id of ['twofaConfirmCode', 'twofaPassword']) dom(id).value = '';
  dom('twofaQR').replaceChildren();
  dom('twofaSecret').textContent = '';
  dom('twofaCodes').replaceChildren();
  modal.codes = [];
  showError('');
  setBusy(false);
}

function open(step, title) {
  modal.opener = document.activeElement;
  clearInputs();
  showStep(step, title);
  dom('twofaModal').classList.remove('hide');
  const first = step === 'enroll' ? 'twofaConfirmCode' : step === 'password' ? 'twofaPassword' : 'twofaCopyCodes';
  dom(first).focus();
}

function close({ reload = false } = {}) {
  if (dom('twofaModal').classList.contains('hide')) return;
  // Codes on show mean two-factor may just have changed.
  const changed = reload || modal.step === 'codes';
  dom('twofaModal').classList.add('hide');
  clearInputs();
  clearTimeout(modal.copyTimer);
  dom('twofaCopyCodes').textContent = 'Copy to clipboard';
  modal.step = null;
  if (modal.opener?.isConnected) modal.opener.focus();
  if (changed) modal.onReload();
}

export function isOpen() {
  return modal.step !== null;
}

function showQR(answer) {
  const target = dom('twofaQR');
  const svg = answer && typeof answer.svg === 'string' ? answer.svg : '';
  if (!svg) {
    target.textContent = 'Could not render QR';
    return;
  }
  const image = document.createElement('img');
  image.className = 'twofa-qr-image';
  image.alt = 'QR code for your authenticator app';
  image.src = svgImageSource(svg);
  target.replaceChildren(image);
}

export async function openEnrolment() {
  open('enroll', 'Enable two-factor authentication');
  setBusy(true);
  try {
    await call('TwoFactorEnable');
    const [qr, secret] = await Promise.all([call('TwoFactorQRCode'), call('TwoFactorSecret')]);
    if (modal.step !== 'enroll') return;
    showQR(qr);
    dom('twofaSecret').textContent = typeof secret === 'string' ? secret : '';
    setBusy(false);
  } catch (error) {
    if (modal.step === 'enroll') showError(errorText(error) || 'Failed to start enrollment.');
  }
}

function showCodes(codes, title) {
  modal.codes = Array.isArray(codes) ? codes.map(String) : [];
  showStep('codes', title);
  const items = modal.codes.map((code) => {
    const item = document.createElement('li');
    item.textContent = code;
    return item;
  });
  dom('twofaCodes').replaceChildren(...items);
  dom('twofaCopyCodes').focus();
}

async function confirmCode() {
  const code = dom('twofaConfirmCode').value.trim();
  if (code.length !== CODE_LENGTH) {
    showError('Enter the 6-digit code from your authenticator.');
    return;
  }
  showError('');
  setBusy(true);
  try {
    const codes = await call('TwoFactorConfirm', code);
    if (modal.step === 'enroll') showCodes(codes, '2FA enabled — save these recovery codes');
  } catch (error) {
    if (modal.step === 'enroll') showError(errorText(error) || 'Code did not match.');
  } finally {
    setBusy(false);
  }
}

export function openDisable() {
  open('password', 'Disable two-factor authentication');
}

async function disable() {
  const password = dom('twofaPassword').value;
  if (!password) {
    showError('Enter your current password.');
    return;
  }
  showError('');
  setBusy(true);
  try {
    await call('TwoFactorDisable', password);
    close({ reload: true });
  } catch (error) {
    if (modal.step === 'password') showError(errorText(error) || 'Disable failed.');
  } finally {
    setBusy(false);
  }
}

// The stored codes; the caller shows a failure in the view.
export async function openRecoveryCodes() {
  const codes = await call('TwoFactorRecoveryCodes');
  open('codes', 'Recovery codes');
  showCodes(codes, 'Recovery codes');
}

async function copyCodes() {
  const button = dom('twofaCopyCodes');
  try {
    await navigator.clipboard.writeText(modal.codes.join('\n'));
  } catch (error) {
    logFailure('copying the recovery codes')(error);
    return;
  }
  button.textContent = 'Copied ✓';
  clearTimeout(modal.copyTimer);
  modal.copyTimer = setTimeout(() => {
    button.textContent = 'Copy to clipboard';
  }, COPIED_MS);
}

// The page behind a modal dialog is out of reach: Tab wraps around the
// dialog's own controls.
function keepFocusInside(backdrop, event) {
  const controls = [...backdrop.querySelectorAll('button, input')].filter((element) => !element.disabled && element.checkVisibility());
  if (controls.length === 0) return;
  const first = controls[0];
  const last = controls[controls.length - 1];
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
}

// Wired once, when the page has its fragments; onReload refreshes the view.
export function wireTwoFactorModal(onReload) {
  const backdrop = dom('twofaModal');
  if (!backdrop) return;
  modal.onReload = onReload;
  backdrop.querySelector('form').addEventListener('submit', (event) => {
    event.preventDefault();
    if (modal.step === 'enroll') confirmCode();
    else if (modal.step === 'password') disable();
  });
  dom('twofaCancel').addEventListener('click', () => close());
  dom('twofaDone').addEventListener('click', () => close({ reload: true }));
  dom('twofaCopyCodes').addEventListener('click', copyCodes);
  backdrop.addEventListener('click', (event) => {
    if (event.target === backdrop) close();
  });
  backdrop.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
    } else if (event.key === 'Tab') {
      keepFocusInside(backdrop, event);
    }
  });
}
