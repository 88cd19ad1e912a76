// The open sprite project and its drawing surface: the selected frame on a
// canvas, the tools, the palette, the frame strip and undo. Other modules of
// the view change the project only through edit() and replaceProject(), so
// every change is undoable, marks the project unsaved and drops a reviewed
// publication plan.
import { dom } from '../shell-state.js';
import { addColour, pixelRgba, recolour } from './sprite-palette.js';
import {
  copyFrame, flipFrame, floodFill, paintSquare, pickAt, resizeFrame, rotateClockwise,
} from './sprite-pixels.js';
import { MAX_FRAMES, emptyFrame, fromDocument, layoutProblem, sizeProblem, toDocument } from './sprite-rules.js';
import { UndoHistory } from './sprite-undo.js';

export const editor = {
  project: null,  // the editor's project (sprite-rules.js), or null
  key: '',
  revision: 'new',  // what the next save sends back
  dirty: false,
  version: 0,  // bumped by every change of the project
  frame: 0,
  colour: 1,  // the selected palette index
  tool: 'pencil',
  plan: null,  // { token, revision, frame, target, version } of a reviewed preview
  onChange: () => {},
};

const history = new UndoHistory();
const serialise = () => JSON.stringify(toDocument(editor.project));

export function status(text) {
  dom('spriteStatus').textContent = text;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function currentFrame() {
  return editor.project?.frames[editor.frame] ?? null;
}

function markChanged(dirty) {
  editor.version += 1;
  editor.dirty = dirty;
  editor.plan = null;
  editor.onChange();
  render();
}

// Opens `doc` (a services document) as the current project.
export function replaceProject(doc, { revision, dirty = false, keepHistory = false } = {}) {
  if (keepHistory && editor.project) history.record(serialise());
  else history.clear();
  editor.project = fromDocument(doc);
  editor.key = doc.key;
  if (revision !== undefined) editor.revision = revision;
  editor.frame = Math.min(editor.frame, editor.project.frames.length - 1);
  editor.colour = Math.min(Math.max(editor.colour, 1), Math.max(editor.project.palette.length, 1));
  markChanged(dirty);
}

// Runs `change(project)`; a change that returns a message is shown and undone.
export function edit(change) {
  if (!editor.project) return false;
  const before = serialise();
  const selected = editor.frame;
  const problem = change(editor.project);
  if (typeof problem === 'string') {
    editor.project = fromDocument(JSON.parse(before));
    editor.frame = selected;
    status(problem);
    render();
    return false;
  }
  history.record(before);
  markChanged(true);
  return true;
}

function restore(snapshot) {
  if (snapshot === null) return;
  editor.project = fromDocument(JSON.parse(snapshot));
  editor.frame = Math.min(editor.frame, editor.project.frames.length - 1);
  markChanged(true);
}

export const undo = () => editor.project && restore(history.undo(serialise()));
export const redo = () => editor.project && restore(history.redo(serialise()));

// Draws `frame` at its offset; neighbours go through a scratch canvas so that
// their opacity can be lowered (putImageData ignores globalAlpha).
function drawFrame(context, frame, opacity) {
  if (frame.width === 0 || frame.height === 0) return;
  const image = new ImageData(frame.width, frame.height);
  for (let i = 0; i < frame.indices.length; i += 1) {
    image.data.set(pixelRgba(editor.project.palette, frame.indices[i], frame.alpha?.[i]), i * 4);
  }
  if (opacity === 1) {
    context.putImageData(image, frame.xOffset, frame.yOffset);
    return;
  }
  const scratch = document.createElement('canvas');
  scratch.width = frame.width;
  scratch.height = frame.height;
  scratch.getContext('2d').putImageData(image, 0, 0);
  context.globalAlpha = opacity;
  context.drawImage(scratch, frame.xOffset, frame.yOffset);
  context.globalAlpha = 1;
}

function drawCanvas() {
  const canvas = dom('spriteCanvas');
  const { project } = editor;
  const frame = currentFrame();
  if (!project || !frame) return;
  canvas.width = project.maxWidth;
  canvas.height = project.maxHeight;
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, canvas.width, canvas.height);
  if (dom('spriteOnion').checked) {
    for (const neighbour of [project.frames[editor.frame - 1], project.frames[editor.frame + 1]]) {
      if (neighbour) drawFrame(context, neighbour, 0.25);
    }
  }
  drawFrame(context, frame, 1);
  canvas.setAttribute('aria-label', `Frame ${editor.frame + 1} of ${project.frames.length}, ${frame.width} by ${frame.height} pixels`);
}

function drawFrames() {
  const buttons = editor.project.frames.map((f, i) => {
    const button = element('button', 'button button-outline sprite-frame', String(i + 1));
    button.type = 'button';
    button.setAttribute('aria-pressed', String(i === editor.frame));
    button.setAttribute('aria-label', `Frame ${i + 1}, ${f.width} by ${f.height}`);
    button.addEventListener('click', () => { editor.frame = i; editor.plan = null; editor.onChange(); render(); });
    return button;
  });
  dom('spriteFrameList').replaceChildren(...buttons);
}

function drawPalette() {
  const swatch = (index, colour, label) => {
    const button = element('button', 'sprite-swatch');
    button.type = 'button';
    button.style.setProperty('--swatch', colour);
    button.setAttribute('aria-pressed', String(index === editor.colour));
    button.setAttribute('aria-label', label);
    button.title = label;
    button.addEventListener('click', () => { editor.colour = index; drawPalette(); });
    return button;
  };
  dom('spritePalette').replaceChildren(swatch(0, 'transparent', 'Index 0, transparent'),
    ...editor.project.palette.map((hex, i) => swatch(i + 1, hex, `Index ${i + 1}, ${hex}`)));
}

const SIZE_FIELDS = {
  spriteCanvasW: 'canvasWidth', spriteCanvasH: 'canvasHeight', spriteFrameW: 'width', spriteFrameH: 'height',
  spriteFrameX: 'xOffset', spriteFrameY: 'yOffset',
};

function drawSizes() {
  const frame = currentFrame();
  const values = {
    canvasWidth: editor.project.maxWidth, canvasHeight: editor.project.maxHeight, width: frame.width,
    height: frame.height, xOffset: frame.xOffset, yOffset: frame.yOffset,
  };
  for (const [id, key] of Object.entries(SIZE_FIELDS)) dom(id).value = String(values[key]);
}

function applySizes() {
  const sizes = Object.fromEntries(Object.entries(SIZE_FIELDS).map(([id, key]) => [key, Number(dom(id).value)]));
  const problem = sizeProblem(editor.project, editor.frame, sizes);
  if (problem) {
    status(problem);
    return;
  }
  edit((project) => {
    project.maxWidth = sizes.canvasWidth;
    project.maxHeight = sizes.canvasHeight;
    const resized = resizeFrame(project.frames[editor.frame], sizes.width, sizes.height);
    project.frames[editor.frame] = { ...resized, xOffset: sizes.xOffset, yOffset: sizes.yOffset };
    return null;
  });
  status('');
}

export function render() {
  const open = editor.project !== null;
  dom('spriteWork').classList.toggle('hide', !open);
  dom('spriteEditorTitle').textContent = open ? `Group ${editor.key}` : 'No group open';
  dom('spriteDirty').textContent = open && editor.dirty ? 'Unsaved changes' : '';
  dom('spriteCopy').disabled = !open;
  if (!open) return;
  drawCanvas();
  drawFrames();
  drawPalette();
  drawSizes();
  for (const button of document.querySelectorAll('.sprite-tool')) {
    button.setAttribute('aria-pressed', String(button.dataset.tool === editor.tool));
  }
}

function canvasPoint(event) {
  const canvas = dom('spriteCanvas');
  const box = canvas.getBoundingClientRect();
  const frame = currentFrame();
  const x = Math.floor(((event.clientX - box.left) / box.width) * canvas.width) - frame.xOffset;
  const y = Math.floor(((event.clientY - box.top) / box.height) * canvas.height) - frame.yOffset;
  return { x, y };
}

const numberOf = (id, low, high, fallback) => {
  const value = Number(dom(id).value);
  return Number.isInteger(value) && value >= low && value <= high ? value : fallback;
};

function applyTool(event) {
  const frame = currentFrame();
  if (!frame) return;
  const { x, y } = canvasPoint(event);
  if (editor.tool === 'pick') {
    const picked = pickAt(frame, x, y);
    if (picked) {
      editor.colour = picked.index;
      drawPalette();
    }
    return;
  }
  const paint = {
    index: editor.tool === 'eraser' ? 0 : editor.colour,
    alpha: numberOf('spriteOpacity', 0, 255, 255),
    size: numberOf('spriteBrush', 1, 32, 1),
    mirror: { x: dom('spriteMirrorX').checked, y: dom('spriteMirrorY').checked },
  };
  const probe = copyFrame(frame);
  const changed = editor.tool === 'fill' ? floodFill(probe, x, y, paint) : paintSquare(probe, x, y, paint);
  if (changed > 0) edit((project) => { project.frames[editor.frame] = probe; });
}

export function selectTool(tool) {
  editor.tool = tool;
  render();
}

function addFrame(copy) {
  edit((project) => {
    if (project.frames.length >= MAX_FRAMES) return 'A group holds at most 1024 frames.';
    const frame = copy ? copyFrame(currentFrame()) : emptyFrame(project.maxWidth, project.maxHeight);
    project.frames.splice(editor.frame + 1, 0, frame);
    editor.frame += 1;
    return layoutProblem(project);
  });
}

function removeFrame() {
  edit((project) => {
    if (project.frames.length === 1) return 'A group keeps at least one frame.';
    project.frames.splice(editor.frame, 1);
    editor.frame = Math.min(editor.frame, project.frames.length - 1);
    return null;
  });
}

function moveFrame(step) {
  edit((project) => {
    const to = editor.frame + step;
    if (to < 0 || to >= project.frames.length) return 'The frame is already at that end.';
    [project.frames[editor.frame], project.frames[to]] = [project.frames[to], project.frames[editor.frame]];
    editor.frame = to;
    return null;
  });
}

// Replaces the selected frame by `make(frame)`; a turned frame may grow the
// canvas, never past its limits.
function transformFrame(make) {
  edit((project) => {
    const frame = make(project.frames[editor.frame]);
    project.frames[editor.frame] = frame;
    project.maxWidth = Math.max(project.maxWidth, frame.xOffset + frame.width);
    project.maxHeight = Math.max(project.maxHeight, frame.yOffset + frame.height);
    return layoutProblem(project);
  });
}

function changePalette(make) {
  const result = make(editor.project.palette);
  if (result.error) {
    status(result.error);
    return;
  }
  edit((project) => { project.palette = result.palette; });
  if (result.index) editor.colour = result.index;
  drawPalette();
}

const playback = { timer: null };

export function stopPlayback() {
  clearInterval(playback.timer);
  playback.timer = null;
  dom('spritePlay').setAttribute('aria-pressed', 'false');
  dom('spritePlay').textContent = 'Play';
}

// Steps through the frames at 1 to 60 frames a second; `visible()` false
// (the view hidden) stops it.
function togglePlayback(visible) {
  if (playback.timer !== null || !editor.project) {
    stopPlayback();
    return;
  }
  const fps = numberOf('spriteFps', 1, 60, 8);
  playback.timer = setInterval(() => {
    if (!editor.project || !visible()) {
      stopPlayback();
      return;
    }
    editor.frame = (editor.frame + 1) % editor.project.frames.length;
    render();
  }, 1000 / fps);
  dom('spritePlay').setAttribute('aria-pressed', 'true');
  dom('spritePlay').textContent = 'Stop';
}

export function wireEditor(visible) {
  dom('spritePlay').addEventListener('click', () => togglePlayback(visible));
  dom('spriteOnion').addEventListener('change', render);
  const canvas = dom('spriteCanvas');
  let drawing = false;
  canvas.addEventListener('pointerdown', (event) => {
    drawing = editor.tool === 'pencil' || editor.tool === 'eraser';
    applyTool(event);
  });
  canvas.addEventListener('pointermove', (event) => { if (drawing) applyTool(event); });
  window.addEventListener('pointerup', () => { drawing = false; });
  for (const button of document.querySelectorAll('.sprite-tool')) {
    button.addEventListener('click', () => selectTool(button.dataset.tool));
  }
  dom('spriteUndo').addEventListener('click', undo);
  dom('spriteRedo').addEventListener('click', redo);
  dom('spriteAddFrame').addEventListener('click', () => addFrame(false));
  dom('spriteDuplicateFrame').addEventListener('click', () => addFrame(true));
  dom('spriteRemoveFrame').addEventListener('click', removeFrame);
  dom('spriteSizeForm').addEventListener('submit', (event) => { event.preventDefault(); applySizes(); });
  dom('spriteMoveLeft').addEventListener('click', () => moveFrame(-1));
  dom('spriteMoveRight').addEventListener('click', () => moveFrame(1));
  dom('spriteFlipX').addEventListener('click', () => transformFrame((f) => flipFrame(f, 'x')));
  dom('spriteFlipY').addEventListener('click', () => transformFrame((f) => flipFrame(f, 'y')));
  dom('spriteRotate').addEventListener('click', () => transformFrame(rotateClockwise));
  dom('spriteAddColour').addEventListener('click', () => changePalette((p) => addColour(p, dom('spriteColour').value)));
  dom('spriteRecolour').addEventListener('click', () => changePalette((p) => recolour(p, editor.colour, dom('spriteColour').value)));
}

