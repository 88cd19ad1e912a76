// What the sprite editor asks of the services: opening and creating groups,
// saving, importing files, exporting, and the preview → publish of reviewed
// artwork. Every reply is checked against what changed while it was on its
// way, so a late answer never overwrites newer work.
import { dom, shell } from '../shell-state.js';
import { editor, render, replaceProject, status } from './sprite-editor.js';
import {
  MAX_FILE_BYTES, MESSAGES, binaryKey, bytesToBase64, newProject, readProjectFile, sheetOf, toDocument, validNewGroup,
} from './sprite-rules.js';

const call = (method, ...args) => shell.backend.call(method, ...args);
const action = (operation, body) => call('CacheSpriteEditorAction', editor.key, operation, JSON.stringify(body));

const document_ = () => toDocument(editor.project);

function confirmLeaving() {
  return !editor.dirty || window.confirm(MESSAGES.unsaved);
}

function suggestDestination(targets) {
  const textures = Array.isArray(targets?.textures) ? targets.textures : [];
  if (textures.length === 1) {
    dom('spriteTargetKind').value = 'texture';
    dom('spriteTargetName').value = String(textures[0].id);
  }
}

export async function openGroup(key) {
  if (!confirmLeaving()) return;
  status(`Opening ${key}…`);
  let detail;
  try {
    detail = await call('CacheGetSpriteGroup', key);
  } catch (error) {
    status(`Couldn't open ${key}: ${error.message}`);
    return;
  }
  if (!detail?.document) {
    status(MESSAGES.notInstalled);
    return;
  }
  editor.frame = 0;
  replaceProject(detail.document, { revision: detail.revision });
  status(detail.status === 'conflict' ? MESSAGES.conflict : '');
  suggestDestination(await call('CacheSpriteLiveTargets', key).catch(() => null));
}

async function groupExists(key) {
  try {
    return Boolean((await call('CacheGetSpriteGroup', key))?.document);
  } catch {
    return false;
  }
}

// A new group, or with `copy` the current project under the new key.
export async function createGroup({ copy = false } = {}) {
  const key = dom('spriteNewKey').value.trim();
  const width = Number(dom('spriteNewWidth').value);
  const height = Number(dom('spriteNewHeight').value);
  if (!validNewGroup(key, copy ? editor.project?.maxWidth : width, copy ? editor.project?.maxHeight : height)) {
    status(MESSAGES.invalidNew);
    return;
  }
  if (!copy && !confirmLeaving()) return;
  if (await groupExists(key)) {
    status(MESSAGES.exists);
    return;
  }
  const doc = copy ? { ...document_(), key } : toDocument(newProject(key, width, height));
  editor.frame = 0;
  replaceProject(doc, { revision: 'new', dirty: true });
  status(`New group ${key}. Save it to keep it.`);
}

export async function saveProject() {
  if (!editor.project) return;
  const version = editor.version;
  status('Saving…');
  try {
    const reply = await action('save', { document: document_(), revision: editor.revision });
    editor.revision = String(reply?.revision ?? editor.revision);
    if (editor.version === version) editor.dirty = false;
    status('Saved.');
  } catch (error) {
    status(`Save failed: ${error.message}`);
  }
  render();
}

// Drops the saved draft: the services answer with the source group, or only
// "discarded" for a group that has no source.
export async function discardDraft() {
  if (!editor.project || editor.revision === 'new') return;
  if (!window.confirm(`Discard the saved draft of ${editor.key}?`)) return;
  try {
    const reply = await action('discard', { revision: editor.revision });
    if (reply?.document) {
      replaceProject(reply.document, { revision: String(reply.revision ?? editor.revision) });
      status('Draft discarded. The source group is open again.');
    } else {
      editor.revision = 'new';
      editor.dirty = true;
      render();
      status('Draft discarded.');
    }
  } catch (error) {
    status(`Discard failed: ${error.message}`);
  }
}

function readFile(file, as) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error ?? new Error('could not read the file'));
    if (as === 'text') reader.readAsText(file);
    else reader.readAsArrayBuffer(file);
  });
}

const base64Of = async (file) => bytesToBase64(new Uint8Array(await readFile(file, 'bytes')));

// The import body for the chosen files, or { error }.
async function importRequest(files) {
  const pngs = files.filter((f) => /\.png$/i.test(f.name));
  if (pngs.length > 0) {
    if (!editor.project) return { error: 'Open or create a group first.' };
    if (pngs.some((f) => f.size > MAX_FILE_BYTES)) return { error: MESSAGES.pngTooBig };
    const body = { document: document_(), images: await Promise.all(pngs.map(base64Of)), mode: dom('spriteImportMode').value, frame: editor.frame };
    if (dom('spriteSheet').checked) {
      const sheet = sheetOf(...['spriteSheetW', 'spriteSheetH', 'spriteSheetGap', 'spriteSheetMargin'].map((id) => Number(dom(id).value)));
      if (!sheet) return { error: MESSAGES.badSheet };
      body.sheet = sheet;
    }
    return { key: editor.key, body, png: true };
  }
  const [file] = files;
  if (file.size > MAX_FILE_BYTES) return { error: MESSAGES.projectTooBig };
  if (/\.zip$/i.test(file.name)) return { key: editor.key || '5_0_0', body: { archive: await base64Of(file) } };
  if (/\.dat$/i.test(file.name)) return { key: binaryKey(file.name, editor.key), body: { binary: await base64Of(file) } };
  const project = readProjectFile(await readFile(file, 'text'));
  if (project.error) return { error: project.error };
  return { key: project.document.key, body: { project: project.document } };
}

export async function importFiles(files) {
  if (files.length === 0) return;
  const version = editor.version;
  const request = await importRequest(files);
  if (request.error) {
    status(request.error);
    return;
  }
  if (!request.key) {
    status('Open or create a group first.');
    return;
  }
  status('Importing…');
  let reply;
  try {
    reply = await call('CacheSpriteEditorAction', request.key, 'import', JSON.stringify(request.body));
  } catch (error) {
    status(`Import failed: ${error.message}`);
    return;
  }
  if (editor.version !== version) {
    status(MESSAGES.importRaced);
    return;
  }
  if (!reply?.document) {
    status('Import failed: the reply held no project.');
    return;
  }
  const sameGroup = reply.document.key === editor.key;
  replaceProject(reply.document, { dirty: true, keepHistory: sameGroup, ...(sameGroup ? {} : { revision: 'new' }) });
  status(reply.quantized === true ? MESSAGES.quantized : 'Imported. Review the frames before saving.');
}

export async function exportProject() {
  if (!editor.project) return;
  status('Exporting…');
  try {
    const reply = await action('export', { document: document_(), format: dom('spriteExportFormat').value, frame: editor.frame });
    const path = await call('CacheSaveSpriteExport', String(reply?.name ?? ''), String(reply?.data ?? ''));
    status(path ? `Export saved: ${path}` : MESSAGES.exportCanceled);
  } catch (error) {
    status(`Export failed: ${error.message}`);
  }
}

function destination() {
  const kind = dom('spriteTargetKind').value;
  const text = dom('spriteTargetName').value.trim();
  if (kind === 'texture') {
    const id = Number(text);
    return Number.isInteger(id) && id >= 0 && text !== '' ? { kind, frame: editor.frame, id } : null;
  }
  return text ? { kind, frame: editor.frame, name: text } : null;
}

function showPlan(reply) {
  const rows = [
    ['Destination', reply.before ? 'Replaces the live artwork' : 'Creates new artwork'],
    ['Path', reply.path], ['Bytes', reply.bytes], ['Before', reply.before ?? '—'], ['After', reply.after], ['Reload', reply.reload],
  ];
  const list = dom('spritePlan');
  list.replaceChildren(...rows.flatMap(([term, value]) => {
    const dt = document.createElement('dt');
    const dd = document.createElement('dd');
    dt.textContent = term;
    dd.textContent = String(value ?? '');
    return [dt, dd];
  }));
  list.classList.toggle('hide', false);
}

export async function previewPublication() {
  if (!editor.project) return;
  if (editor.dirty || editor.revision === 'new') {
    status(MESSAGES.saveFirst);
    return;
  }
  const target = destination();
  if (!target) {
    status('Enter a sprite name or a texture id.');
    return;
  }
  const asked = { version: editor.version, revision: editor.revision, frame: editor.frame, target: JSON.stringify(target) };
  status('Previewing…');
  let reply;
  try {
    reply = await action('preview', { target });
  } catch (error) {
    status(`Preview failed: ${error.message}`);
    return;
  }
  const now = { version: editor.version, revision: editor.revision, frame: editor.frame, target: JSON.stringify(destination()) };
  if (JSON.stringify(now) !== JSON.stringify(asked)) {
    status(MESSAGES.previewRaced);
    return;
  }
  showPlan(reply ?? {});
  editor.plan = reply?.plan_token ? { token: String(reply.plan_token), ...asked } : null;
  dom('spritePublish').disabled = editor.plan === null;
  status(editor.plan ? 'Review the plan, then publish.' : 'The services issued no publication plan.');
}

export async function publishReviewed() {
  const { plan } = editor;
  if (!plan) return;
  if (!window.confirm(`Publish the reviewed artwork of ${editor.key}?`)) return;
  status('Publishing…');
  try {
    const reply = await action('publish', { confirm: true, plan_token: plan.token });
    status(`Published ${reply?.path ?? ''}. Backup: ${reply?.backup ?? ''}. ${reply?.reload ?? ''}`.trim());
  } catch (error) {
    status(`Publish failed: ${error.message}`);
  }
  editor.plan = null;
  dom('spritePublish').disabled = true;
}
