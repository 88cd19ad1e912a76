// An opened object: its name, its non-empty fields, the slot of its model
// preview with its models and recolours, and its TOML. A staged object can be
// saved and deployed through the loc deploy's gates: preview first, then,
// when every gate passed and the user confirms, publish.
import { dom, shell } from '../../shell-state.js';
import {
  LOC_GATES, SOURCES, deployBlocker, deployOutcome, deployPrompt, fieldRows, modelSummary, objectName, saveStatus,
} from './object-rules.js';
import { showImport } from './object-import.js';
import { showObjectModels } from './object-preview.js';

const opened = { source: 'talvo', id: null, name: '', serial: 0 };

function cell(tag, text) {
  const node = document.createElement(tag);
  node.textContent = text;
  if (tag === 'th') node.scope = 'row';
  return node;
}

function showFields(fields) {
  dom('objectFields').replaceChildren(...fieldRows(fields).map(([key, text]) => {
    const row = document.createElement('tr');
    row.append(cell('th', key), cell('td', text));
    return row;
  }));
}

function showModels(fields) {
  const { modelIds, recolorOriginal, recolorTarget } = modelSummary(fields);
  const slot = dom('objectModelSlot');
  slot.dataset.source = opened.source;
  slot.dataset.modelIds = modelIds.join(',');
  slot.dataset.recolorOriginal = recolorOriginal.join(',');
  slot.dataset.recolorTarget = recolorTarget.join(',');
  dom('objectModelSummary').textContent = modelIds.length === 0 ? 'No models.'
    : `Models ${modelIds.join(', ')}${recolorOriginal.length ? ` · recolours ${recolorOriginal.join(', ')} → ${recolorTarget.join(', ')}` : ''}`;
  dom('objectMeshSummary').textContent = '';
  showObjectModels(dom('objectModelPreview'), opened.source, { modelIds, recolorOriginal, recolorTarget })
    .catch((error) => { dom('objectMeshSummary').textContent = `3D preview unavailable: ${error.message}`; });
}

export function clearDetail() {
  opened.id = null;
  opened.serial += 1;
  dom('objectDetail').classList.add('hide');
  dom('objectEmpty').classList.remove('hide');
  dom('objectDetailStatus').textContent = '';
}

export async function openObject(source, id) {
  const serial = ++opened.serial;
  dom('objectDetailStatus').textContent = 'Loading…';
  let detail;
  try {
    detail = await shell.backend.call(SOURCES[source].get, id);
  } catch (error) {
    if (serial === opened.serial) dom('objectDetailStatus').textContent = `Couldn't open object ${id}: ${error.message}`;
    return;
  }
  if (serial !== opened.serial) return;
  Object.assign(opened, { source, id, name: objectName(detail) });
  dom('objectDetailStatus').textContent = '';
  dom('objectEmpty').classList.add('hide');
  dom('objectDetail').classList.remove('hide');
  dom('objectName').textContent = opened.name;
  dom('objectId').textContent = `${source === 'reference' ? 'Reference object' : 'Object'} #${id}`;
  showFields(detail?.fields);
  showModels(detail?.fields);
  const editable = SOURCES[source].editable;
  dom('objectToml').value = typeof detail?.toml === 'string' ? detail.toml : '';
  dom('objectToml').readOnly = !editable;
  dom('objectEditActions').classList.toggle('hide', !editable);
  dom('objectStatus').textContent = '';
  dom('objectGates').classList.add('hide');
  showImport(source === 'reference' ? { id, modelIds: modelSummary(detail?.fields).modelIds } : null);
}

async function save() {
  if (opened.id === null) return;
  const button = dom('objectSave');
  button.disabled = true;
  dom('objectStatus').textContent = 'Saving…';
  try {
    const result = await shell.backend.call('CacheSaveLoc', opened.id, dom('objectToml').value);
    dom('objectStatus').textContent = saveStatus(result);
  } catch (error) {
    dom('objectStatus').textContent = `Couldn't save: ${error.message}`;
  } finally {
    button.disabled = false;
  }
}

function showGates(gates) {
  dom('objectGates').replaceChildren(...LOC_GATES.map((name) => {
    const item = document.createElement('li');
    item.textContent = `${gates?.[name] === true ? '✓' : '✗'} ${name}`;
    item.dataset.passed = String(gates?.[name] === true);
    return item;
  }));
  dom('objectGates').classList.remove('hide');
}

async function deploy() {
  if (opened.id === null) return;
  const { id, name } = opened;
  const button = dom('objectDeploy');
  button.disabled = true;
  try {
    dom('objectStatus').textContent = 'Checking the deploy…';
    const preview = await shell.backend.call('CacheDeployPreview', 'loc', [id]);
    showGates(preview?.gates);
    const blocker = deployBlocker(preview);
    if (blocker !== null) {
      dom('objectStatus').textContent = blocker;
      return;
    }
    if (!window.confirm(deployPrompt(name, id, preview.pending_edits))) {
      dom('objectStatus').textContent = 'Deploy cancelled.';
      return;
    }
    dom('objectStatus').textContent = 'Publishing…';
    const result = await shell.backend.call('CacheDeployPublish', 'loc', [id]);
    dom('objectStatus').textContent = deployOutcome(result, id);
  } catch (error) {
    dom('objectStatus').textContent = `Deploy failed: ${error.message}`;
  } finally {
    button.disabled = false;
  }
}

export function wireDetail() {
  dom('objectSave').addEventListener('click', () => { save(); });
  dom('objectDeploy').addEventListener('click', () => { deploy(); });
}
