// The opened interface: its visual stage, the widget list beside it, the
// inspector of the selected widget, the dirty save and the label deploy.
// Every definition loaded stays known for the session, edits included, so
// reopening an interface shows what was changed and not yet saved.
import { dom, shell } from '../../shell-state.js';
import { publishOutcome, readPreview } from './interface-deploy.js';
import {
  colourText, definitionOf, inspectorFields, INSPECTOR_NAMES, REGIONS, saveButtonText, saveReport, storedValue,
  typeName,
} from './interface-rules.js';
import { saveDirty } from './interface-save.js';
import { loadTree, paintStage, planStage, widgetAt } from './interface-stage.js';

export const session = { defs: new Map(), dirty: new Set() };
const stage = { rootId: null, steps: [], selected: null, tree: new Map() };
const sprites = new Map(); // name -> HTMLImageElement | 'missing' | 'loading'
let status = () => {};
let modelImage = () => undefined;

export async function loadDefinition(id) {
  if (session.defs.has(id)) return session.defs.get(id);
  const def = definitionOf(await shell.backend.call('CacheGetInterface', id));
  if (def) session.defs.set(id, def);
  return def;
}

function spriteImage(name) {
  const known = sprites.get(name);
  if (known !== undefined) return known === 'loading' ? undefined : known;
  sprites.set(name, 'loading');
  shell.backend.call('CacheFetchMediaSpritePng', name).then((url) => new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('not an image'));
    image.src = url;
  })).then((image) => sprites.set(name, image), () => sprites.set(name, 'missing')).then(draw);
  return undefined;
}

function options() {
  return {
    region: dom('ifaceRegion').value,
    showTooltips: dom('ifaceTooltips').checked,
    models3d: dom('ifaceModels').checked,
  };
}

// Draws the stage from what is loaded; never waits.
export function draw() {
  if (stage.rootId === null) return;
  const opts = options();
  const [width, height] = REGIONS[opts.region];
  const canvas = dom('ifaceStage');
  stage.steps = planStage(stage.rootId, stage.tree, opts);
  const root = stage.steps[0];
  canvas.width = Math.max(width, root ? root.x + root.width : 0);
  canvas.height = Math.max(height, root ? root.y + root.height : 0);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#101216';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  paintStage(ctx, stage.steps, { sprite: spriteImage, model: (step) => modelImage(step, draw) }, stage.selected);
  drawWidgetList();
}

function widgetText(step) {
  return `${step.id} · ${typeName(step.type)}${session.dirty.has(step.id) ? ' · changed' : ''}`;
}

// The same widgets keep their buttons: an edit redraws while the pointer
// may be on its way to the next one.
function drawWidgetList() {
  const list = dom('ifaceWidgets');
  const ids = stage.steps.map((step) => String(step.id));
  const buttons = [...list.querySelectorAll('button')];
  if (buttons.length !== ids.length || buttons.some((button, i) => button.dataset.id !== ids[i])) {
    list.replaceChildren(...stage.steps.map((step) => {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'iface-widget';
      button.dataset.id = String(step.id);
      button.addEventListener('click', () => select(step.id));
      item.append(button);
      return item;
    }));
  }
  list.querySelectorAll('button').forEach((button, i) => {
    const step = stage.steps[i];
    button.textContent = widgetText(step);
    button.setAttribute('aria-pressed', String(step.id === stage.selected));
  });
}

function updateSaveButton() {
  const button = dom('ifaceSave');
  button.textContent = saveButtonText(session.dirty.size);
  button.disabled = session.dirty.size === 0;
}

function fieldInput(id, def, field) {
  const label = document.createElement('label');
  label.className = field.kind === 'bool' ? 'iface-check' : 'field';
  const caption = document.createElement('span');
  caption.className = field.kind === 'bool' ? '' : 'field-label';
  caption.textContent = field.label;
  const input = document.createElement('input');
  input.dataset.key = field.key;
  if (field.kind === 'bool') {
    input.type = 'checkbox';
    input.checked = def[field.key] === true;
  } else {
    input.className = 'input';
    input.type = 'text';
    input.autocomplete = 'off';
    if (field.kind === 'int') input.inputMode = 'numeric';
    input.value = field.kind === 'colour' ? colourText(def[field.key]) : String(def[field.key] ?? '');
    if (field.kind === 'colour') input.placeholder = '#rrggbb';
  }
  input.addEventListener('change', () => {
    def[field.key] = storedValue(field.kind, field.kind === 'bool' ? input.checked : input.value);
    session.dirty.add(id);
    updateSaveButton();
    draw();
  });
  if (field.kind === 'bool') label.append(input, caption);
  else label.append(caption, input);
  return label;
}

function select(id) {
  stage.selected = id;
  const def = stage.tree.get(id);
  const form = dom('ifaceInspector');
  form.classList.toggle('hide', !def);
  if (def) {
    dom('ifaceInspectorTitle').textContent = `${INSPECTOR_NAMES[def.type] ?? `Type ${def.type}`} ${id}`;
    dom('ifaceFields').replaceChildren(...inspectorFields(def.type).map((field) => fieldInput(id, def, field)));
  }
  draw();
}

export async function openStage(id) {
  stage.rootId = id;
  stage.selected = null;
  dom('ifaceInspector').classList.add('hide');
  stage.tree = await loadTree(id, (childId) => loadDefinition(childId).catch(() => null));
  if (stage.rootId === id) draw();
}

async function saveAll() {
  const button = dom('ifaceSave');
  button.disabled = true;
  const result = await saveDirty(session.dirty, session.defs,
    (id, text) => shell.backend.call('CacheSaveInterface', id, text));
  status(saveReport(result) + (result.failures.length ? ` (${result.failures.join('; ')})` : ''),
    result.failed ? 'error' : 'ok');
  updateSaveButton();
  draw();
}

async function deployLabels() {
  const id = stage.rootId;
  if (id === null) return;
  const button = dom('ifaceDeploy');
  button.disabled = true;
  try {
    status(`Checking the label deploy of interface ${id}…`);
    const plan = readPreview(id, await shell.backend.call('CacheDeployPreview', 'interface', [id]));
    if (plan.stop) return status(plan.stop, 'error');
    if (!window.confirm(plan.prompt)) return status('Deploy cancelled.');
    const outcome = publishOutcome(id,
      await shell.backend.call('CacheDeployPublishPlan', 'interface', [id], plan.token));
    return status(outcome.text, outcome.ok ? 'ok' : 'error');
  } catch (error) {
    return status(`Deploy failed: ${error.message}`, 'error');
  } finally {
    button.disabled = false;
  }
}

// `showStatus(text, tone)`; `models(step, redraw)` answers a drawable of a
// model widget's rendering, or undefined while there is none.
export function wireEditor(showStatus, models) {
  status = showStatus;
  if (models) modelImage = models;
  for (const id of ['ifaceRegion', 'ifaceTooltips', 'ifaceModels']) dom(id).addEventListener('change', draw);
  dom('ifaceUsername').addEventListener('change', draw);
  dom('ifaceStage').addEventListener('click', (event) => {
    const canvas = event.currentTarget;
    const box = canvas.getBoundingClientRect();
    const x = ((event.clientX - box.left) * canvas.width) / box.width;
    const y = ((event.clientY - box.top) * canvas.height) / box.height;
    const id = widgetAt(stage.steps, x, y);
    if (id !== null) select(id);
  });
  dom('ifaceSave').addEventListener('click', () => { saveAll(); });
  dom('ifaceDeploy').addEventListener('click', () => { deployLabels(); });
  updateSaveButton();
}

// After the JSON view saved a definition as typed: it is clean, and the
// stage shows it.
export function replaceDefinition(id, def) {
  session.defs.set(id, def);
  session.dirty.delete(id);
  if (stage.tree.has(id)) stage.tree.set(id, def);
  updateSaveButton();
  draw();
}
