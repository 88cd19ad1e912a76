// The texture editor view: the slot list with thumbnails, and one open slot
// with its pixels, settings, draft, plan and export. Pixels go through the
// PNG library both ways (texture-codec.js); texts from the services are set
// as text, never as markup.
import { registerViewLoader } from '../navigation.js';
import { dom, logFailure, shell } from '../shell-state.js';
import { decodeDataUrl, encodeDataUrl } from './texture-codec.js';
import { TextureCanvas } from './texture-canvas.js';
import { EditHistory } from './texture-history.js';
import { loadPngLibrary, pngClass } from './texture-library.js';
import { TextureList } from './texture-list.js';
import { adjust, copyImage, sameImage, transform } from './texture-pixels.js';
import {
  canReview, canSave, exportJson, fieldControl, fieldValid, groupFields, planLines, publishOutcome, savedText,
} from './texture-rules.js';
import { importTexture } from './texture-import.js';

const DISCARD_EDITS = 'Discard unsaved edits and open this texture? Saved drafts are retained.';

const editor = {
  detail: null, pixels: null, savedPixels: null, live: null, fields: {}, dirty: false, plan: null, pending: null,
  history: new EditHistory(), userId: null,
};
let surface = null;
let list = null;

function say(text) { dom('textureMessage').textContent = text; }

const snapshot = () => ({ fields: { ...editor.fields }, pixels: editor.pixels ? copyImage(editor.pixels) : null });

function restore(state) {
  editor.fields = { ...state.fields };
  editor.pixels = state.pixels;
  markEdited();
  drawFields();
}

function markEdited() {
  editor.dirty = true;
  editor.plan = null;
  dom('texturePlan').classList.add('hide');
  refresh();
}

export const editorHooks = {
  image: () => editor.pixels,
  liveImage: () => editor.live,
  beforeEdit: () => { editor.pending = snapshot(); },
  afterEdit: (changed, { continued = false } = {}) => {
    if (changed && !continued && editor.pending) editor.history.record(editor.pending);
    editor.pending = continued ? editor.pending : null;
    if (changed) markEdited();
    else surface.render();
  },
};

function formValid() {
  const slot = editor.detail?.id ?? 0;
  return (editor.detail?.schema ?? []).every((f) => fieldValid(fieldControl(slot, f, editor.detail.fields?.[f.key]), editor.fields[f.key]));
}

function refresh() {
  const { detail } = editor;
  const mayDeploy = window.talvoUserHasPermission?.('game.cache-deploy') === true;
  dom('textureSave').disabled = !canSave({ dirty: editor.dirty, formValid: formValid(), detail });
  dom('textureDiscard').disabled = !detail;
  dom('textureReview').disabled = !canReview({ dirty: editor.dirty, detail, mayDeploy });
  dom('textureUndo').disabled = !editor.history.canUndo;
  dom('textureRedo').disabled = !editor.history.canRedo;
  for (const id of ['textureExportPng', 'textureExportJson']) dom(id).disabled = !detail;
  dom('textureStatus').textContent = detail ? `${detail.draft_status}${editor.dirty ? ' · unsaved edits' : ''}` : '';
  surface.render();
}

function fieldInput(slot, field) {
  const value = editor.fields[field.key];
  const control = fieldControl(slot, field, editor.detail.fields?.[field.key]);
  const label = document.createElement('label');
  label.className = control.type === 'checkbox' ? 'settings-check' : 'field texture-small';
  const input = document.createElement('input');
  input.dataset.field = field.key;
  input.title = field.help ?? '';
  const text = document.createElement('span');
  text.className = control.type === 'checkbox' ? '' : 'field-label';
  text.textContent = field.label || field.key;
  if (control.type === 'checkbox') {
    input.type = 'checkbox';
    input.checked = value === 1;
    label.append(input, text);
  } else {
    Object.assign(input, { type: 'number', className: 'input', min: control.min, max: control.max, step: 1, value: String(value ?? 0) });
    label.append(text, input);
  }
  input.addEventListener('change', () => {
    editor.history.record(snapshot());
    editor.fields[field.key] = control.type === 'checkbox' ? Number(input.checked) : Number(input.value);
    input.setAttribute('aria-invalid', String(!fieldValid(control, editor.fields[field.key])));
    markEdited();
  });
  return label;
}

function drawFields() {
  const slot = editor.detail?.id ?? 0;
  const { native, other } = groupFields(slot, editor.detail?.schema);
  dom('textureNativeFields').replaceChildren(...native.map((f) => fieldInput(slot, f)));
  dom('textureOtherFields').replaceChildren(...other.map((f) => fieldInput(slot, f)));
}

async function fetchImage(slot, live) {
  const PNG = await pngClass();
  return decodeDataUrl(PNG, await shell.backend.call('CacheFetchTexturePng', slot, live));
}

function showDetail(detail, pixels, live) {
  Object.assign(editor, { detail, pixels, savedPixels: pixels ? copyImage(pixels) : null, live, fields: { ...detail.fields },
    dirty: false, plan: null });
  editor.history.clear();
  dom('textureTitle').textContent = `Texture #${detail.id}`;
  dom('texturePlan').classList.add('hide');
  drawFields();
  refresh();
  surface.fit();
}

export async function openSlot(slot, { ask = true } = {}) {
  if (ask && editor.dirty && !window.confirm(DISCARD_EDITS)) return;
  say('');
  try {
    const detail = await shell.backend.call('CacheGetTexture', slot);
    const pixels = detail.image ? await fetchImage(slot, false) : null;
    const live = detail.image_changed ? await fetchImage(slot, true).catch(() => null) : null;
    showDetail(detail, pixels, live);
    list.select(slot);
  } catch (error) {
    say(error.message);
  }
}

async function save() {
  if (!canSave({ dirty: editor.dirty, formValid: formValid(), detail: editor.detail })) return;
  const { detail } = editor;
  const changed = editor.pixels && !(editor.savedPixels && sameImage(editor.pixels, editor.savedPixels));
  try {
    const png = changed ? encodeDataUrl(await pngClass(), editor.pixels) : '';
    const saved = await shell.backend.call('CacheSaveTexture', detail.id, detail.revision, editor.fields, png);
    const live = saved.image_changed ? editor.live ?? editor.savedPixels : null;
    showDetail(saved, editor.pixels, live);
    say(savedText(saved));
    list.reload().catch(logFailure('CacheBrowseTextures'));
  } catch (error) {
    say(error.message);  // the unsaved edits stay
  }
}

async function discard() {
  const { detail } = editor;
  if (!detail || !window.confirm(`Discard the draft of texture #${detail.id}?`)) return;
  try {
    if (detail.draft_status !== 'live') await shell.backend.call('CacheDiscardTexture', detail.id, detail.revision);
    editor.dirty = false;
    await openSlot(detail.id, { ask: false });
    list.reload().catch(logFailure('CacheBrowseTextures'));
  } catch (error) {
    say(error.message);
  }
}

async function review() {
  const { detail } = editor;
  try {
    editor.plan = await shell.backend.call('CachePreviewTexture', detail.id, detail.revision);
  } catch (error) {
    say(error.message);
    return;
  }
  const lines = planLines(editor.plan, detail.schema);
  dom('texturePlanLines').replaceChildren(...lines.map((line) => Object.assign(document.createElement('li'), { textContent: line })));
  const publishable = (editor.plan.operations ?? []).length > 0;
  dom('texturePublish').classList.toggle('hide', !publishable);
  dom('texturePublish').textContent = `Publish texture #${detail.id}`;
  dom('texturePlan').classList.remove('hide');
}

async function publish() {
  if (!editor.plan) return;
  try {
    const result = await shell.backend.call('CachePublishTexture', editor.detail.id, editor.plan.plan_token);
    const outcome = publishOutcome(result);
    if (result?.published === true && result.detail) showDetail(result.detail, editor.pixels, null);
    say(outcome);
    list.reload().catch(logFailure('CacheBrowseTextures'));
  } catch (error) {
    say(error.message);
  }
  editor.plan = null;
  dom('texturePlan').classList.add('hide');
}

async function exportAs(kind) {
  const { detail } = editor;
  try {
    const data = kind === 'png' ? encodeDataUrl(await pngClass(), editor.pixels) : exportJson(detail, editor.fields);
    const path = await shell.backend.call('CacheExportTexture', detail.id, kind, data);
    if (path) say(`Exported to ${path}`);
  } catch (error) {
    say(error.message);
  }
}

function editPixels(change) {
  if (!editor.pixels) return;
  try {
    const next = change(editor.pixels);
    editor.history.record(snapshot());
    editor.pixels = next;
    markEdited();
  } catch (error) {
    say(error.message);
  }
}

async function importFile(file) {
  if (!editor.pixels) return;
  const result = await importTexture(file, editor.pixels, dom('textureResize').checked);
  if (result.error) {
    say(result.error);
    return;
  }
  editPixels(() => result.image);
  say(`Imported ${file.name}.`);
}

function wire() {
  const on = (id, what, handler) => dom(id).addEventListener(what, handler);
  on('textureSave', 'click', () => { save(); });
  on('textureDiscard', 'click', () => { discard(); });
  on('textureReview', 'click', () => { review(); });
  on('texturePublish', 'click', () => { publish(); });
  on('textureExportPng', 'click', () => { exportAs('png'); });
  on('textureExportJson', 'click', () => { exportAs('json'); });
  on('textureUndo', 'click', () => { const s = editor.history.undo(snapshot()); if (s) restore(s); });
  on('textureRedo', 'click', () => { const s = editor.history.redo(snapshot()); if (s) restore(s); });
  on('textureZoomIn', 'click', () => surface.zoomBy(1));
  on('textureZoomOut', 'click', () => surface.zoomBy(-1));
  on('textureFit', 'click', () => surface.fit());
  on('textureActual', 'click', () => surface.setZoom(1));
  on('textureAdjust', 'click', () => editPixels((image) => adjust(image, Number(dom('textureBrightness').value) || 0,
    Number(dom('textureContrast').value) || 0)));
  for (const button of document.querySelectorAll('[data-transform]')) {
    button.addEventListener('click', () => editPixels((image) => transform(image, button.dataset.transform)));
  }
  for (const id of ['textureTiled', 'textureLive', 'textureChannel']) on(id, 'change', () => surface.render());
  on('textureImport', 'change', (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) importFile(file).catch((error) => say(error.message));
  });
  document.addEventListener('keydown', (event) => {
    if (!dom('textureCanvas').checkVisibility?.() || event.target.closest?.('input, select, textarea')) return;
    if (event.key === '+' || event.key === '=') surface.zoomBy(1);
    if (event.key === '-') surface.zoomBy(-1);
  });
}

async function loadView() {
  // Another user starts afresh: nothing of the last one's work stays.
  const userId = shell.user?.id ?? null;
  if (editor.userId !== userId) {
    Object.assign(editor, { detail: null, pixels: null, savedPixels: null, live: null, fields: {}, dirty: false, plan: null, userId });
    editor.history.clear();
    list.forget();
    dom('textureTitle').textContent = 'No texture open';
    drawFields();
    refresh();
  }
  loadPngLibrary().catch(logFailure('PNG library'));
  const first = await list.reload();
  if (editor.detail === null && first !== null) await openSlot(first, { ask: false });
}

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  surface = new TextureCanvas(dom('textureCanvas'), dom('textureStage'), editorHooks);
  list = new TextureList((slot) => { openSlot(slot); });
  wire();
  refresh();
  registerViewLoader('texture', loadView);
}
