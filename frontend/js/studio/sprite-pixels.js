// Drawing on one frame of the editor's project (byte arrays of palette indices
// and, when the frame has one, alpha): the square brush, the flood fill, the
// colour pick and the alpha channel an opacity below 255 needs. Pure: each
// function changes only the frame it is given.

const FLAG_ALPHA = 2;

// Adds an alpha channel (255 for every non-zero index, 0 elsewhere) and sets
// its flag; a frame that has one keeps it.
export function ensureAlpha(frame) {
  if (frame.alpha) return;
  frame.alpha = frame.indices.map((index) => (index === 0 ? 0 : 255));
  frame.flags |= FLAG_ALPHA;
}

// Paints a size x size square whose top-left is (x, y) minus half the size
// (rounded down), in frame coordinates; the eraser is index 0, alpha 0. With
// `mirror.x` (or `.y`) every painted pixel is also painted at its mirror
// position across the frame's middle. Returns the number of pixels changed.
export function paintSquare(frame, x, y, { index, alpha = 255, size = 1, mirror = {} }) {
  if (alpha !== 255 && index !== 0) ensureAlpha(frame);
  const a = index === 0 ? 0 : alpha;
  const half = Math.floor(size / 2);
  let changed = 0;
  const paint = (px, py) => {
    if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) return;
    const at = py * frame.width + px;
    if (frame.indices[at] === index && (!frame.alpha || frame.alpha[at] === a)) return;
    frame.indices[at] = index;
    if (frame.alpha) frame.alpha[at] = a;
    changed += 1;
  };
  for (let py = y - half; py < y - half + size; py += 1) {
    for (let px = x - half; px < x - half + size; px += 1) {
      const mx = frame.width - 1 - px;
      const my = frame.height - 1 - py;
      paint(px, py);
      if (mirror.x) paint(mx, py);
      if (mirror.y) paint(px, my);
      if (mirror.x && mirror.y) paint(mx, my);
    }
  }
  return changed;
}

// Four-connected flood fill from (x, y) of the pixels whose index and alpha
// equal the start pixel's; nothing when they already equal the fill.
export function floodFill(frame, x, y, { index, alpha = 255 }) {
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return 0;
  if (alpha !== 255 && index !== 0) ensureAlpha(frame);
  const a = index === 0 ? 0 : alpha;
  const start = y * frame.width + x;
  const fromIndex = frame.indices[start];
  const fromAlpha = frame.alpha ? frame.alpha[start] : null;
  if (fromIndex === index && (!frame.alpha || fromAlpha === a)) return 0;
  const same = (at) => frame.indices[at] === fromIndex && (!frame.alpha || frame.alpha[at] === fromAlpha);
  const stack = [start];
  let changed = 0;
  while (stack.length > 0) {
    const at = stack.pop();
    if (!same(at)) continue;
    frame.indices[at] = index;
    if (frame.alpha) frame.alpha[at] = a;
    changed += 1;
    const px = at % frame.width;
    if (px > 0) stack.push(at - 1);
    if (px < frame.width - 1) stack.push(at + 1);
    if (at >= frame.width) stack.push(at - frame.width);
    if (at + frame.width < frame.indices.length) stack.push(at + frame.width);
  }
  return changed;
}

// The palette index and alpha under (x, y), or null outside the frame.
export function pickAt(frame, x, y) {
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return null;
  const at = y * frame.width + x;
  return { index: frame.indices[at], alpha: frame.alpha ? frame.alpha[at] : (frame.indices[at] === 0 ? 0 : 255) };
}

// A deep copy of a frame, for duplicating.
export function copyFrame(frame) {
  return { ...frame, indices: frame.indices.slice(), alpha: frame.alpha ? frame.alpha.slice() : null };
}

function remap(frame, width, height, sourceOf) {
  const indices = new Uint8Array(width * height);
  const alpha = frame.alpha ? new Uint8Array(width * height) : null;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const from = sourceOf(x, y);
      indices[y * width + x] = frame.indices[from];
      if (alpha) alpha[y * width + x] = frame.alpha[from];
    }
  }
  return { ...frame, width, height, indices, alpha };
}

// The frame mirrored left to right (axis "x") or top to bottom ("y").
export function flipFrame(frame, axis) {
  const { width: w, height: h } = frame;
  return remap(frame, w, h, axis === 'x' ? (x, y) => y * w + (w - 1 - x) : (x, y) => (h - 1 - y) * w + x);
}

// The frame turned 90 degrees clockwise: width and height swap.
export function rotateClockwise(frame) {
  const { width: w, height: h } = frame;
  return remap(frame, h, w, (x, y) => (h - 1 - x) * w + y);
}

// The frame at a new size, keeping its top-left pixels; new pixels are
// transparent.
export function resizeFrame(frame, width, height) {
  const indices = new Uint8Array(width * height);
  const alpha = frame.alpha ? new Uint8Array(width * height) : null;
  for (let y = 0; y < Math.min(height, frame.height); y += 1) {
    for (let x = 0; x < Math.min(width, frame.width); x += 1) {
      indices[y * width + x] = frame.indices[y * frame.width + x];
      if (alpha) alpha[y * width + x] = frame.alpha[y * frame.width + x];
    }
  }
  return { ...frame, width, height, indices, alpha };
}
