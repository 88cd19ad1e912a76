// The buttons that open the external map editors. One launch at a time: all
// buttons are marked busy until the native side answers.
import { dom, shell } from './shell-state.js';

const LABELS = { talvo: 'Talvo Map Editor (2D)', rspsi: 'RSPSi 742 Editor (3D)' };

function setBusy(buttons, busy) {
  for (const button of buttons) {
    if (busy) button.setAttribute('aria-disabled', 'true');
    else button.removeAttribute('aria-disabled');
  }
}

async function launch(button, buttons) {
  if (button.getAttribute('aria-disabled') === 'true') return;
  const id = button.dataset.mapEditor;
  const label = LABELS[id] ?? button.textContent.trim();
  const status = dom('mapEditorStatus');
  const say = (text) => {
    if (status) status.textContent = text;
  };
  setBusy(buttons, true);
  say(`Opening ${label}…`);
  try {
    const started = await shell.backend.call('LaunchMapEditor', id);
    say(started ? `Started ${label}.` : '');
  } catch (error) {
    say((error && error.message) || `Could not open ${label}.`);
  } finally {
    setBusy(buttons, false);
  }
}

export function wireMapEditors() {
  const buttons = [...document.querySelectorAll('[data-map-editor]')];
  for (const button of buttons) button.addEventListener('click', () => launch(button, buttons));
}
