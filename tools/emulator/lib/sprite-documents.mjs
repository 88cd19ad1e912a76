// Sprite group project documents ("talvo.sprite-group.v1") as the emulated services
// read them: the checks a document must pass, the colours a frame shows, and the
// stand-in for turning imported artwork into palette indices (exact colours while
// they fit into 255 entries, otherwise colours rounded ever more coarsely until they
// do, and the answer says the colours were fitted).

export const SCHEMA = 'talvo.sprite-group.v1';
export const KEY_PATTERN = /^[45]_(0|[1-9][0-9]{0,6})_(0|[1-9][0-9]{0,6})$/;
export const MAX_PALETTE = 255;
export const MAX_FRAMES = 1024;
export const MAX_SIDE = 4096;
export const MAX_PIXELS = 8388608;
const HEX_COLOUR = /^#[0-9A-F]{6}$/;

const isCount = (value, low, high) => Number.isInteger(value) && value >= low && value <= high;

function base64Length(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) return -1;
  return Buffer.from(text, 'base64').length;
}

// Why `doc` is not a valid project, or null when it is.
export function documentProblem(doc) {
  if (doc === null || typeof doc !== 'object' || Array.isArray(doc)) return 'document must be an object';
  if (doc.schema !== SCHEMA) return 'unknown document schema';
  if (typeof doc.key !== 'string' || !KEY_PATTERN.test(doc.key)) return 'invalid sprite key';
  if (!isCount(doc.maxWidth, 1, MAX_SIDE) || !isCount(doc.maxHeight, 1, MAX_SIDE)) return 'canvas size out of range';
  if (!Array.isArray(doc.palette) || doc.palette.length > MAX_PALETTE
    || !doc.palette.every((c) => typeof c === 'string' && HEX_COLOUR.test(c))) return 'invalid palette';
  if (!Array.isArray(doc.frames) || doc.frames.length < 1 || doc.frames.length > MAX_FRAMES) return 'frame count out of range';
  let pixels = 0;
  for (const [i, f] of doc.frames.entries()) {
    if (f === null || typeof f !== 'object') return `frame ${i} is not an object`;
    if (!isCount(f.width, 0, MAX_SIDE) || !isCount(f.height, 0, MAX_SIDE)) return `frame ${i} size out of range`;
    if (!isCount(f.xOffset, 0, MAX_SIDE) || !isCount(f.yOffset, 0, MAX_SIDE)
      || f.xOffset + f.width > doc.maxWidth || f.yOffset + f.height > doc.maxHeight) return `frame ${i} lies outside the canvas`;
    if (!isCount(f.flags ?? 0, 0, 3)) return `frame ${i} has unknown flags`;
    if (base64Length(f.indices) !== f.width * f.height) return `frame ${i} indices have the wrong size`;
    if (f.alpha !== null && f.alpha !== undefined && base64Length(f.alpha) !== f.width * f.height) {
      return `frame ${i} alpha has the wrong size`;
    }
    pixels += f.width * f.height;
  }
  if (pixels > MAX_PIXELS) return 'group exceeds 8388608 pixels';
  return null;
}

// RGBA pixels of one frame (width x height), by the display rule: index 0 or one
// beyond the palette is black, alpha from the alpha bytes when present.
export function frameRgba(doc, frame) {
  const indices = Buffer.from(frame.indices, 'base64');
  const alpha = frame.alpha ? Buffer.from(frame.alpha, 'base64') : null;
  const rgba = new Uint8Array(frame.width * frame.height * 4);
  indices.forEach((index, i) => {
    const hex = index === 0 ? null : doc.palette[index - 1];
    const colour = hex ? [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)) : [0, 0, 0];
    rgba.set([...colour, alpha ? alpha[i] : index === 0 ? 0 : 255], i * 4);
  });
  return rgba;
}

const hexOf = (r, g, b) => `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase()}`;

// Indexed frames for RGBA `images` ([{ width, height, rgba }]) on top of `palette`:
// { palette, frames: [{ width, height, indices, alpha }], quantized }. Fully
// transparent pixels become index 0; partial alpha keeps an alpha channel.
export function quantiseImages(palette, images) {
  const opaqueColours = (shift) => {
    const seen = new Set(palette);
    for (const { rgba } of images) {
      for (let i = 0; i < rgba.length; i += 4) {
        if (rgba[i + 3] === 0) continue;
        seen.add(hexOf(...[0, 1, 2].map((c) => (rgba[i + c] >> shift) << shift)));
      }
    }
    return seen;
  };
  let shift = 0;
  while (opaqueColours(shift).size > MAX_PALETTE && shift < 8) shift += 1;
  const merged = [...opaqueColours(shift)].slice(0, MAX_PALETTE);
  const indexOf = new Map(merged.map((hex, i) => [hex, i + 1]));
  const frames = images.map(({ width, height, rgba }) => {
    const indices = Buffer.alloc(width * height);
    const alpha = Buffer.alloc(width * height);
    let partial = false;
    for (let i = 0; i < width * height; i += 1) {
      const a = rgba[i * 4 + 3];
      alpha[i] = a;
      if (a !== 0 && a !== 255) partial = true;
      if (a === 0) continue;
      const hex = hexOf(...[0, 1, 2].map((c) => (rgba[i * 4 + c] >> shift) << shift));
      indices[i] = indexOf.get(hex) ?? 1;
    }
    return { width, height, indices: indices.toString('base64'), alpha: partial ? alpha.toString('base64') : null, partial };
  });
  return { palette: merged, frames, quantized: shift > 0 };
}
