// The model browser: a paged list of the cache's models; the selected one's
// trailer, its decoded mesh in the shared preview, counts, bounds and its
// most frequent colours; exports as .dat, PNG and OBJ + MTL. A newer
// selection discards the answers of an older one.
import { dom, logFailure, shell } from '../../shell-state.js';
import { createStudioList } from '../studio-list.js';
import { parseModel } from './model-codec.js';
import { base64ToBytes } from './model-convert.js';
import { modelToMtl, modelToObj } from './model-export.js';
import { hslToRgb } from './model-palette.js';
import { createModelPreview } from './model-preview.js';
import { boundsLines, countsLine, paletteSummary, rgbHex, trailerRows } from './model-rules.js';

const current = { id: null, bytes: null, model: null, generation: 0, view: 'iso' };
let preview = null;

function download(name, data, type) {
  const url = URL.createObjectURL(new Blob([data], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

function showTrailer(detail) {
  const rows = trailerRows(detail).map(([name, value]) => {
    const wrap = document.createElement('div');
    const term = document.createElement('dt');
    term.textContent = name;
    const text = document.createElement('dd');
    text.textContent = value;
    wrap.append(term, text);
    return wrap;
  });
  dom('modelTrailer').replaceChildren(...rows);
}

function showPalette(model) {
  const { distinct, top } = paletteSummary(model);
  dom('modelPaletteCount').textContent = `(${distinct} distinct)`;
  dom('modelPalette').replaceChildren(...top.map(({ hsl, count }) => {
    const item = document.createElement('li');
    item.className = 'model-swatch';
    const chip = document.createElement('span');
    chip.className = 'model-swatch-chip';
    chip.style.background = rgbHex(hslToRgb(hsl));
    const text = document.createElement('span');
    text.textContent = `${hsl} ×${count}`;
    item.append(chip, text);
    return item;
  }));
}

function setExports(enabled) {
  for (const id of ['modelExportDat', 'modelExportPng', 'modelExportObj']) dom(id).disabled = !enabled;
}

function clearDecoded() {
  dom('modelCounts').textContent = '—';
  dom('modelBounds').textContent = '—';
  dom('modelSize').textContent = '—';
  dom('modelPalette').replaceChildren();
  dom('modelPaletteCount').textContent = '';
}

export async function selectModel(id) {
  const mine = ++current.generation;
  Object.assign(current, { id, bytes: null, model: null });
  setExports(false);
  clearDecoded();
  dom('modelTitle').textContent = `Model ${id}`;
  dom('modelStatus').textContent = 'Loading…';
  dom('modelExportStatus').textContent = '';
  try {
    const detail = await shell.backend.call('CacheGetModel', id);
    if (mine !== current.generation) return;
    showTrailer(detail);
    const bytes = base64ToBytes(await shell.backend.call('CacheFetchModelRawBase64', id));
    if (mine !== current.generation) return;
    const model = parseModel(bytes);
    Object.assign(current, { bytes, model });
    dom('modelExportDat').disabled = false;
    if (!model || model.vertexCount === 0) {
      dom('modelStatus').textContent = 'Empty / unparsable mesh (vertex count = 0).';
      await preview.show({ modelIds: [] });
      return;
    }
    dom('modelStatus').textContent = '';
    dom('modelCounts').textContent = countsLine(model);
    const { bounds, size } = boundsLines(model);
    dom('modelBounds').textContent = bounds;
    dom('modelSize').textContent = size;
    showPalette(model);
    await preview.show({ modelIds: [id] });
    if (mine === current.generation) setExports(true);
  } catch (error) {
    if (mine === current.generation) dom('modelStatus').textContent = `Couldn't load model ${id}: ${error.message}`;
  }
}

async function exportPng() {
  const name = `model-${current.id}-${current.view}.png`;
  dom('modelExportStatus').textContent = 'Saving…';
  try {
    const path = await shell.backend.call('CacheSaveSpriteExport', name, preview.pngBase64());
    dom('modelExportStatus').textContent = path ? `Export saved: ${path}` : 'Export canceled.';
  } catch (error) {
    dom('modelExportStatus').textContent = `Export failed: ${error.message}`;
  }
}

function wireExports() {
  dom('modelExportDat').addEventListener('click', () => {
    if (current.bytes) download(`model-${current.id}.dat`, current.bytes, 'application/octet-stream');
  });
  dom('modelExportPng').addEventListener('click', () => { exportPng().catch(logFailure('CacheSaveSpriteExport')); });
  dom('modelExportObj').addEventListener('click', () => {
    if (!current.model) return;
    download(`model-${current.id}.obj`, modelToObj(current.model, current.id), 'text/plain');
    download(`model-${current.id}.mtl`, modelToMtl(current.model, current.id), 'text/plain');
    dom('modelExportStatus').textContent = `Exported model-${current.id}.obj and model-${current.id}.mtl.`;
  });
}

export function startView(section) {
  preview = createModelPreview(dom('modelPreviewHost'), shell.backend, { height: 360, grid: true, label: 'Selected model in 3D' });
  section.querySelector('select[aria-label="Camera view"]')?.addEventListener('change', (event) => {
    current.view = event.target.value;
  });
  wireExports();
  const list = createStudioList({
    ids: { search: 'modelSearch', list: 'modelList', status: 'modelListStatus', prev: 'modelPrev', next: 'modelNext', page: 'modelPage' },
    fetchPage: (search, page, per) => shell.backend.call('CacheListModels', search, page, per),
    label: (entry) => (entry.name ? `Model ${entry.id} · ${entry.name}` : `Model ${entry.id}`),
    onSelect: (entry) => { selectModel(entry.id); },
  });
  list.load();
}
