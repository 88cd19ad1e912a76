// The sequence editor: a paged list of sequences; the opened one plays on an
// NPC's models (or any model id) in the shared preview, its frames on a
// timeline with an inspector of their transforms; frames can be retimed,
// moved, removed and appended, and the sequence's TOML saved.
import { dom, shell } from '../../shell-state.js';
import { createModelPreview } from '../model/model-preview.js';
import { createStudioList } from '../studio-list.js';
import { rewriteTomlArrays } from './seq-toml.js';
import {
  TRANSFORM_NAMES, buildTimeline, cellWidth, loadSequencePlayback, sequenceTomlEntries,
  writeSequenceFrameFields,
} from './sequence-frames.js';

const seq = { id: null, detail: null, playback: null, frames: [], delays: [], selected: 0, generation: 0 };
let preview = null;

function setStatus(text) {
  dom('seqStatus').textContent = text;
}

function headerText() {
  const { playback, frames } = seq;
  const archives = [...playback.archives.values()];
  const archiveText = archives.length === 1 ? `archive ${archives[0].id}` : `${archives.length} archives`;
  const skeleton = archives[0];
  return `${frames.length} frame${frames.length === 1 ? '' : 's'} · ${archiveText} · skeleton ${skeleton.baseId ?? '?'} (${skeleton.jointCount} joints) · loop ${playback.loopCount}`;
}

function cellLabel({ archive, file }) {
  return seq.playback.archives.size > 1 ? `${archive}:${file}` : String(file);
}

function drawTimeline() {
  const cells = seq.frames.map((frame, index) => {
    const cell = document.createElement('button');
    cell.type = 'button';
    cell.className = 'seq-cell';
    cell.style.width = `${cellWidth(seq.delays[index])}px`;
    cell.textContent = cellLabel(frame);
    cell.setAttribute('aria-label', `Frame ${index + 1}: ${cellLabel(frame)}, delay ${seq.delays[index]}`);
    if (index === seq.selected) cell.setAttribute('aria-current', 'true');
    cell.addEventListener('click', () => selectFrame(index));
    return cell;
  });
  dom('seqTimeline').replaceChildren(...cells);
}

function cellText(text) {
  const cell = document.createElement('td');
  cell.textContent = text;
  return cell;
}

function drawInspector() {
  const entry = seq.playback.timeline[seq.selected];
  dom('seqFrameTitle').textContent = `Frame ${seq.selected + 1} of ${seq.frames.length} · ${cellLabel(seq.frames[seq.selected])}`;
  dom('seqDelay').value = String(seq.delays[seq.selected]);
  dom('seqRemove').disabled = seq.frames.length <= 1;
  dom('seqEarlier').disabled = seq.selected === 0;
  dom('seqLater').disabled = seq.selected >= seq.frames.length - 1;
  dom('seqTransforms').replaceChildren(...entry.transforms.map((transform) => {
    const row = document.createElement('tr');
    const map = entry.base?.[transform.jointIdx];
    row.append(cellText(String(transform.jointIdx)), cellText(TRANSFORM_NAMES[transform.type] ?? `type ${transform.type}`),
      cellText(String(transform.dx)), cellText(String(transform.dy)), cellText(String(transform.dz)),
      cellText(Array.isArray(map) ? map.join(', ') : '—'));
    return row;
  }));
}

function selectFrame(index) {
  seq.selected = index;
  preview.setPlaying(false);
  dom('seqPlay').textContent = 'Play';
  dom('seqPlay').setAttribute('aria-pressed', 'false');
  preview.showFrame(index);
  drawTimeline();
  drawInspector();
}

function restartPlayback() {
  seq.playback.timeline = buildTimeline(seq.frames, seq.playback.archives);
  preview.setAnimation(seq.playback.timeline, seq.delays);
  dom('seqPlay').textContent = 'Pause';
  dom('seqPlay').setAttribute('aria-pressed', 'true');
  dom('seqHeader').textContent = headerText();
  drawTimeline();
  drawInspector();
}

// Every edit rewrites the frame fields, rebuilds the timeline and restarts.
function edited() {
  seq.detail.fields = writeSequenceFrameFields(seq.detail.fields, seq.playback.format, seq.frames, seq.delays);
  seq.selected = Math.min(seq.selected, seq.frames.length - 1);
  restartPlayback();
  dom('seqSave').classList.remove('hide');
  dom('seqSaveStatus').textContent = '';
}

function moveFrame(step) {
  const from = seq.selected;
  const to = from + step;
  if (to < 0 || to >= seq.frames.length) return;
  [seq.frames[from], seq.frames[to]] = [seq.frames[to], seq.frames[from]];
  [seq.delays[from], seq.delays[to]] = [seq.delays[to], seq.delays[from]];
  seq.selected = to;
  edited();
}

function wireTiming() {
  dom('seqDelay').addEventListener('change', () => {
    const value = Math.trunc(Number(dom('seqDelay').value));
    if (!Number.isFinite(value) || value < 1) {
      dom('seqDelay').value = String(seq.delays[seq.selected]);
      return;
    }
    seq.delays[seq.selected] = value;
    edited();
  });
  dom('seqEarlier').addEventListener('click', () => moveFrame(-1));
  dom('seqLater').addEventListener('click', () => moveFrame(1));
  dom('seqRemove').addEventListener('click', () => {
    if (seq.frames.length <= 1) return;
    seq.frames.splice(seq.selected, 1);
    seq.delays.splice(seq.selected, 1);
    edited();
  });
  dom('seqAddFrame').addEventListener('click', () => {
    const archive = seq.frames[0].archive;
    const answer = window.prompt(`Frame id of archive ${archive}`);
    if (answer === null) return;
    const file = Number(answer.trim());
    const known = seq.playback.archives.get(archive)?.frames;
    if (!Number.isInteger(file) || answer.trim() === '' || !Array.isArray(known?.[String(file)])) {
      dom('seqSaveStatus').textContent = `Archive ${archive} has no frame ${answer.trim()}.`;
      return;
    }
    seq.frames.push({ archive, file });
    seq.delays.push(seq.delays[seq.delays.length - 1]);
    seq.selected = seq.frames.length - 1;
    edited();
  });
  dom('seqPlay').addEventListener('click', () => {
    const playing = dom('seqPlay').getAttribute('aria-pressed') !== 'true';
    preview.setPlaying(playing);
    dom('seqPlay').textContent = playing ? 'Pause' : 'Play';
    dom('seqPlay').setAttribute('aria-pressed', String(playing));
  });
  dom('seqSpeed').addEventListener('change', () => preview.setSpeed(Number(dom('seqSpeed').value)));
  dom('seqSave').addEventListener('click', () => { saveSeq(); });
}

async function saveSeq() {
  const rewritten = rewriteTomlArrays(seq.detail.toml ?? '', sequenceTomlEntries(seq.detail.fields, seq.playback.format));
  if (rewritten.error) {
    dom('seqSaveStatus').textContent = `Save failed: ${rewritten.error}`;
    return;
  }
  dom('seqSaveStatus').textContent = 'Saving…';
  try {
    const result = await shell.backend.call('CacheSaveSeq', seq.id, rewritten.text);
    seq.detail.toml = rewritten.text;
    dom('seqSaveStatus').textContent = `Saved (${result?.size ?? rewritten.text.length} bytes).`;
    dom('seqSave').classList.add('hide');
  } catch (error) {
    dom('seqSaveStatus').textContent = `Save failed: ${error.message}`;
  }
}

async function showModels(ids) {
  const models = await preview.show({ modelIds: ids });
  if (models && seq.playback) preview.setAnimation(seq.playback.timeline, seq.delays);
}

async function showNpc(npcId) {
  try {
    const npc = await shell.backend.call('CacheGetNpc', npcId);
    const ids = Array.isArray(npc?.fields?.modelIds) ? npc.fields.modelIds : [];
    await showModels(ids);
  } catch (error) {
    setStatus(`Couldn't read NPC ${npcId}: ${error.message}`);
  }
}

function wireModelChoice() {
  dom('seqNpc').addEventListener('change', () => {
    if (dom('seqNpc').value !== '') showNpc(Number(dom('seqNpc').value));
  });
  dom('seqModelLoad').addEventListener('click', () => {
    const text = dom('seqModelId').value.trim();
    const id = Number(text);
    if (text === '' || !Number.isInteger(id) || id < 0) {
      setStatus('bad model id');
      return;
    }
    setStatus('');
    showModels([id]);
  });
}

async function usedBy(id) {
  try {
    const parsed = JSON.parse(await shell.backend.call('CacheSeqUsedBy', id));
    return Array.isArray(parsed?.npcs) ? parsed.npcs.filter((npc) => Number.isInteger(npc?.id)) : [];
  } catch {
    return [];
  }
}

export async function openSequence(id) {
  const mine = ++seq.generation;
  dom('seqTitle').textContent = `Seq ${id}`;
  dom('seqHeader').textContent = '';
  dom('seqSave').classList.add('hide');
  dom('seqSaveStatus').textContent = '';
  setStatus('Loading…');
  try {
    const detail = await shell.backend.call('CacheGetSeq', id);
    const fetchArchive = (archive) => shell.backend.call('CacheFetchAnimArchive', archive);
    const [playback, npcs] = await Promise.all([loadSequencePlayback(detail?.fields ?? {}, fetchArchive), usedBy(id)]);
    if (mine !== seq.generation) return;
    Object.assign(seq, {
      id, detail: { toml: detail?.toml ?? '', fields: { ...(detail?.fields ?? {}) } }, playback,
      frames: playback.frames.map((frame) => ({ ...frame })), delays: [...playback.delays], selected: 0,
    });
    const options = npcs.map((npc) => new Option(`${npc.name || 'NPC'} (${npc.id})`, String(npc.id)));
    dom('seqNpc').replaceChildren(...(options.length ? options : [new Option('(no NPC uses this sequence)', '')]));
    setStatus('');
    restartPlayback();
    if (npcs.length) await showNpc(npcs[0].id);
  } catch (error) {
    if (mine === seq.generation) setStatus(error.message);
  }
}

export function startView() {
  preview = createModelPreview(dom('seqPreviewHost'), shell.backend, {
    height: 340, grid: true, label: 'Sequence playing on the model',
    onFrame: (index) => { dom('seqTimeline').dataset.playingFrame = String(index); },
  });
  wireTiming();
  wireModelChoice();
  const list = createStudioList({
    ids: { search: 'seqSearch', list: 'seqList', status: 'seqListStatus', prev: 'seqPrev', next: 'seqNext', page: 'seqPage' },
    fetchPage: (search, page, per) => shell.backend.call('CacheListSeqs', search, page, per),
    label: (entry) => `Seq ${entry.id}`,
    onSelect: (entry) => { openSequence(entry.id); },
  });
  list.load();
}
