// The sprite editor's rules that need no page: keys, limits, new projects,
// project files, the conversion of a document's Base64 frames to byte arrays
// and back, and the messages the editor shows.

export const SCHEMA = 'talvo.sprite-group.v1';
export const KEY_PATTERN = /^[45]_(0|[1-9][0-9]{0,6})_(0|[1-9][0-9]{0,6})$/;
export const MAX_SIDE = 4096;
export const MAX_FRAMES = 1024;
export const MAX_PIXELS = 8388608;
export const MAX_FILE_BYTES = 32 * 1024 * 1024;
export const PAGE_SIZE = 50;
export const DEFAULT_CANVAS = 128;

export const MESSAGES = Object.freeze({
  notInstalled: 'The Sprite Editor API is not installed yet.',
  conflict: 'The source changed since this draft was saved. Export your work, then discard the draft to reload the source.',
  unsaved: 'Save or export your project to keep these changes. Continue without saving?',
  invalidNew: 'Enter a valid key and canvas size.',
  exists: 'This group already exists. Choose a new key.',
  paletteFull: 'Palette has 255 colors. Recolor an existing entry.',
  pngTooBig: 'PNG exceeds 32 MiB.',
  projectTooBig: 'Project exceeds 32 MiB.',
  badProject: 'Choose a valid Sprite Editor project JSON.',
  badProjectKey: 'Invalid project key.',
  badSheet: 'Enter valid sheet dimensions.',
  quantized: 'Imported. Colors were fitted to the 255-color palette. Review the preview before saving.',
  importRaced: 'Project changed while the PNG imported. Import again to apply it to your current work.',
  exportCanceled: 'Export canceled.',
  saveFirst: 'Save the project before previewing publication.',
  previewRaced: 'Project or destination changed during preview. Save and preview again.',
  frameOutside: 'Frame and offsets must fit inside the canvas.',
  tooManyPixels: 'Group exceeds 8 million pixels.',
});

export const isSpriteKey = (key) => typeof key === 'string' && KEY_PATTERN.test(key);

const isSize = (value, low) => Number.isInteger(value) && value >= low && value <= MAX_SIDE;

// Whether a new group of this key and canvas may be made.
export function validNewGroup(key, width, height) {
  return isSpriteKey(key) && isSize(width, 1) && isSize(height, 1) && width * height <= MAX_PIXELS;
}

// The editor's frame: byte arrays instead of Base64.
export function emptyFrame(width, height) {
  return { xOffset: 0, yOffset: 0, width, height, flags: 0, indices: new Uint8Array(width * height), alpha: null };
}

// A new project: a white one-colour palette and one empty frame of the canvas size.
export function newProject(key, width = DEFAULT_CANVAS, height = DEFAULT_CANVAS) {
  return { schema: SCHEMA, key, maxWidth: width, maxHeight: height, palette: ['#FFFFFF'], frames: [emptyFrame(width, height)] };
}

export function bytesToBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export function base64ToBytes(text) {
  const raw = atob(text ?? '');
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// A document from the services (Base64 frames) as the editor's project.
export function fromDocument(doc) {
  return {
    ...doc,
    palette: [...(doc.palette ?? [])],
    frames: (doc.frames ?? []).map((f) => ({
      xOffset: f.xOffset ?? 0, yOffset: f.yOffset ?? 0, width: f.width, height: f.height, flags: f.flags ?? 0,
      indices: base64ToBytes(f.indices), alpha: f.alpha ? base64ToBytes(f.alpha) : null,
    })),
  };
}

// The editor's project as the document the services read.
export function toDocument(project) {
  return {
    schema: SCHEMA,
    key: project.key,
    maxWidth: project.maxWidth,
    maxHeight: project.maxHeight,
    palette: [...project.palette],
    frames: project.frames.map((f) => ({
      xOffset: f.xOffset, yOffset: f.yOffset, width: f.width, height: f.height, flags: f.flags,
      indices: bytesToBase64(f.indices), alpha: f.alpha ? bytesToBase64(f.alpha) : null,
    })),
  };
}

// A project file's text as a document, or { error } with the message to show.
export function readProjectFile(text) {
  let doc;
  try {
    doc = JSON.parse(text);
  } catch {
    return { error: MESSAGES.badProject };
  }
  if (doc === null || typeof doc !== 'object' || doc.schema !== SCHEMA || !Array.isArray(doc.frames)
    || doc.frames.length < 1 || doc.frames.length > MAX_FRAMES) return { error: MESSAGES.badProject };
  if (!isSpriteKey(doc.key)) return { error: MESSAGES.badProjectKey };
  return { document: doc };
}

// The key a ".dat" file names ("5_1_2.dat" -> "5_1_2"), else the current one.
export function binaryKey(fileName, currentKey) {
  const match = /^([45]_\d+_\d+)\.dat$/i.exec(fileName);
  return match ? match[1] : currentKey;
}

// A sheet's cell size and spacing, or null when they are not valid.
export function sheetOf(w, h, gap, margin) {
  const cell = [w, h].every((v) => isSize(v, 1));
  const spacing = [gap, margin].every((v) => Number.isInteger(v) && v >= 0);
  return cell && spacing ? { w, h, gap, margin } : null;
}

export const totalPixels = (frames) => frames.reduce((sum, f) => sum + f.width * f.height, 0);

// Why this canvas and these frames can't stand, or null when they can.
export function layoutProblem(project) {
  const { maxWidth, maxHeight, frames } = project;
  if (!isSize(maxWidth, 1) || !isSize(maxHeight, 1)) return MESSAGES.frameOutside;
  const outside = frames.some((f) => !isSize(f.width, 0) || !isSize(f.height, 0) || f.xOffset < 0 || f.yOffset < 0
    || f.xOffset + f.width > maxWidth || f.yOffset + f.height > maxHeight);
  if (outside) return MESSAGES.frameOutside;
  return totalPixels(frames) > MAX_PIXELS ? MESSAGES.tooManyPixels : null;
}

// Why the canvas and the frame `index` can't take these sizes (canvas 1 to
// 4096, frame 0 to 4096, offsets 0 or more, every frame inside the canvas,
// all pixels within the limit), or null when they can. Pure.
export function sizeProblem(project, index, { canvasWidth, canvasHeight, width, height, xOffset, yOffset }) {
  const whole = (v) => Number.isInteger(v);
  if (![canvasWidth, canvasHeight].every((v) => whole(v) && v >= 1 && v <= MAX_SIDE)
    || ![width, height].every((v) => whole(v) && v >= 0 && v <= MAX_SIDE)
    || ![xOffset, yOffset].every((v) => whole(v) && v >= 0)
    || xOffset + width > canvasWidth || yOffset + height > canvasHeight) return MESSAGES.frameOutside;
  const others = project.frames.filter((_, i) => i !== index);
  if (others.some((f) => f.xOffset + f.width > canvasWidth || f.yOffset + f.height > canvasHeight)) {
    return 'Another frame extends beyond the new canvas.';
  }
  return totalPixels(others) + width * height > MAX_PIXELS ? MESSAGES.tooManyPixels : null;
}
