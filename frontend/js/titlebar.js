// The title bar: double click to maximise, the window buttons, the version
// label and the update button.
import { quitApplication } from './native-backend.js';
import { dom, logFailure, shell } from './shell-state.js';
import { titlebarUpdateState } from './update-rules.js';

const UP_TO_DATE_MS = 3000;
const INTERACTIVE = 'button, a, input, select, textarea, [role="button"]';

let buttonEpoch = 0; // bumps on every change of the button, so a stale revert does nothing

function setUpdateButton(text, tone = '') {
  const button = dom('titlebarUpdate');
  if (!button) return;
  buttonEpoch += 1;
  button.textContent = text;
  button.dataset.tone = tone;
}

// Applies one CheckForUpdate result to the shell state and the title bar.
export function applyUpdateState(status) {
  const state = titlebarUpdateState(status);
  shell.update = { current: status.current_version, server: status.server_version, available: state.available };
  const label = dom('titlebarVersion');
  if (label) label.textContent = state.label;
  setUpdateButton(state.button, state.tone);
  if (state.revertTo) {
    const epoch = buttonEpoch;
    setTimeout(() => {
      if (epoch === buttonEpoch) setUpdateButton(state.revertTo);
    }, UP_TO_DATE_MS);
  }
}

// The periodic check: applies the answer, ignores failures.
export async function pollForUpdate() {
  const backend = shell.backend;
  if (!backend) return;
  try {
    applyUpdateState(await backend.call('CheckForUpdate'));
  } catch (error) {
    logFailure('update poll')(error);
  }
}

async function clickUpdate(button) {
  const backend = shell.backend;
  if (!backend || button.disabled) return;
  button.disabled = true;
  try {
    if (shell.update.available) {
      setUpdateButton('Updating…');
      try {
        await backend.call('PerformSelfUpdate');
        setUpdateButton('Check');
      } catch {
        setUpdateButton('Update failed — retry');
      }
      return;
    }
    setUpdateButton('Checking…');
    let status;
    try {
      status = await backend.call('CheckForUpdate');
    } catch {
      setUpdateButton('Offline — retry');
      return;
    }
    applyUpdateState(status);
    if (status.needs_update) {
      setUpdateButton('Updating…');
      await backend.call('PerformSelfUpdate').catch(logFailure('self-update'));
      applyUpdateState(status);
    }
  } finally {
    button.disabled = false;
  }
}

export function enableUpdateButton() {
  const button = dom('titlebarUpdate');
  if (!button) return;
  button.disabled = false;
  button.addEventListener('click', () => clickUpdate(button));
}

async function closeWindow() {
  const backend = shell.backend;
  if (!backend) return quitApplication();
  let answer;
  try {
    answer = await backend.call('RequestClose');
  } catch {
    answer = 'quit';
  }
  // "hidden": the native side kept the game running and hid the window.
  if (answer === 'quit') await quitApplication();
}

const WINDOW_ACTIONS = {
  min: () => shell.backend?.minimise(),
  max: () => shell.backend?.toggleMaximise(),
  close: closeWindow,
};

export function wireTitlebar() {
  const bar = dom('titlebar');
  if (!bar) return;
  // The window has no frame of its own: pressing on the bar's empty parts
  // moves it. A double click's second press is left to the maximise below.
  bar.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.detail > 1 || event.target.closest(INTERACTIVE)) return;
    shell.backend?.startDrag?.()?.catch(logFailure('window drag'));
  });
  bar.addEventListener('dblclick', (event) => {
    if (event.button !== 0 || event.target.closest(INTERACTIVE)) return;
    shell.backend?.toggleMaximise()?.catch(logFailure('maximise'));
  });
  for (const button of bar.querySelectorAll('[data-win]')) {
    button.addEventListener('click', () => {
      const result = WINDOW_ACTIONS[button.dataset.win]?.();
      if (result && typeof result.catch === 'function') result.catch(logFailure('window button'));
    });
  }
}
