// Model windows on the stage with 3D models switched on: the preview
// player's avatar (head models for small widgets, the full figure
// otherwise) or the model the widget names, rendered by the studio's shared
// 3D preview into a picture the stage draws. Each avatar is asked for once
// per user name and each rendering made once per stage size; three.js is
// loaded only when the first model is wanted.
import { dom, shell } from '../../shell-state.js';
import { avatarModels, modelSource } from './interface-rules.js';

const avatars = new Map(); // user name -> promise of the avatar, or null
const renders = new Map(); // key -> { canvas } once drawn, { pending: true } before

function avatarOf(username) {
  if (!avatars.has(username)) {
    avatars.set(username, shell.backend.call('GetPlayerAvatar', username, 'both').catch(() => null));
  }
  return avatars.get(username);
}

// A host for a preview nobody sees: laid out (so it has a size) but off the
// screen and out of the accessibility tree.
function hiddenHost(width) {
  const host = document.createElement('div');
  host.className = 'iface-model-host';
  host.setAttribute('aria-hidden', 'true');
  host.style.width = `${width}px`;
  dom('ifaceEditor').append(host);
  return host;
}

async function render(key, step, input, redraw) {
  const { createModelPreview } = await import('../model/model-preview.js');
  const width = Math.max(16, step.width || 120);
  const height = Math.max(16, step.height || 120);
  const host = hiddenHost(width);
  const preview = createModelPreview(host, shell.backend, { toolbar: false, height, label: `Model of widget ${step.id}` });
  const shown = input ? await preview.show(input) : null;
  if (shown && shown.length > 0) {
    // A picture of its own: the preview's canvas is redrawn by later work.
    const picture = document.createElement('canvas');
    picture.width = preview.canvas.width;
    picture.height = preview.canvas.height;
    picture.getContext('2d').drawImage(preview.canvas, 0, 0);
    renders.set(key, { canvas: picture });
  } else {
    renders.set(key, { failed: true });
  }
  preview.dispose();
  host.remove();
  redraw();
}

// The stage's model hook: a drawable for `step`, or undefined while there
// is none (the stage then shows the widget's placeholder).
export function modelsForStage(step, redraw) {
  const source = modelSource(step.mediaType, step.mediaId);
  if (!source) return undefined;
  const username = dom('ifaceUsername').value.trim();
  if (source.avatar && username === '') return undefined;
  const size = `${step.width}x${step.height}`;
  const key = source.avatar ? `avatar:${username}:${size}` : `model:${source.modelId}:${size}`;
  const known = renders.get(key);
  if (known) return known.canvas;
  renders.set(key, { pending: true });
  const input = source.avatar
    ? avatarOf(username).then((avatar) => avatarModels(avatar, step.width, step.height))
    : Promise.resolve({ modelIds: [source.modelId] });
  input.then((models) => render(key, step, models, redraw)).catch(() => {
    renders.set(key, { failed: true });
  });
  return undefined;
}
