// The texture editor's pixel operations on RGBA images { width, height, data }
// (4 bytes a pixel, row by row). Pure: no DOM, so node tests cover them on
// small arrays. Operations that draw change `data` in place and say whether
// anything changed; the others return a new image.

export const TRANSPARENT = Object.freeze([0, 0, 0, 0]);

export function makeImage(width, height, data = new Uint8ClampedArray(width * height * 4)) {
  return { width, height, data };
}

export function copyImage(image) {
  return makeImage(image.width, image.height, new Uint8ClampedArray(image.data));
}

// "#rrggbb" and an alpha 0-255 as [r, g, b, a]; transparent black when the
// alpha is 0, so nothing keeps a colour no one can see.
export function pickerColour(hex, alpha) {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  const a = Math.max(0, Math.min(255, Math.round(Number(alpha) || 0)));
  if (!match || a === 0) return [...TRANSPARENT];
  return [parseInt(match[1], 16), parseInt(match[2], 16), parseInt(match[3], 16), a];
}

export function colourHex([r, g, b]) {
  return `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
}

export function pixelAt(image, x, y) {
  const i = (y * image.width + x) * 4;
  return [...image.data.subarray(i, i + 4)];
}

function setPixel(image, x, y, colour) {
  const i = (y * image.width + x) * 4;
  const d = image.data;
  if (d[i] === colour[0] && d[i + 1] === colour[1] && d[i + 2] === colour[2] && d[i + 3] === colour[3]) return false;
  d.set(colour, i);
  return true;
}

const normalised = (colour) => (colour[3] === 0 ? TRANSPARENT : colour);

// A size x size square whose top-left corner is the point minus
// floor((size - 1) / 2), clipped to the image.
export function brush(image, x, y, size, colour) {
  const c = normalised(colour);
  const from = Math.floor((Math.max(1, size) - 1) / 2);
  let changed = false;
  for (let py = y - from; py < y - from + size; py += 1) {
    if (py < 0 || py >= image.height) continue;
    for (let px = x - from; px < x - from + size; px += 1) {
      if (px >= 0 && px < image.width) changed = setPixel(image, px, py, c) || changed;
    }
  }
  return changed;
}

// A brush at every rounded point of n = max(|dx|, |dy|, 1) steps, ends included.
export function stroke(image, from, to, size, colour) {
  const n = Math.max(Math.abs(to.x - from.x), Math.abs(to.y - from.y), 1);
  let changed = false;
  for (let step = 0; step <= n; step += 1) {
    const x = Math.round(from.x + ((to.x - from.x) * step) / n);
    const y = Math.round(from.y + ((to.y - from.y) * step) / n);
    changed = brush(image, x, y, size, colour) || changed;
  }
  return changed;
}

// Four-connected flood fill of the pixels equal to the start pixel.
export function fill(image, x, y, colour) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const c = normalised(colour);
  const start = pixelAt(image, x, y);
  if (start.every((v, i) => v === c[i])) return false;
  const matches = (px, py) => {
    const i = (py * image.width + px) * 4;
    return start.every((v, k) => image.data[i + k] === v);
  };
  const pending = [[x, y]];
  while (pending.length > 0) {
    const [px, py] = pending.pop();
    if (px < 0 || py < 0 || px >= image.width || py >= image.height || !matches(px, py)) continue;
    setPixel(image, px, py, c);
    pending.push([px + 1, py], [px - 1, py], [px, py + 1], [px, py - 1]);
  }
  return true;
}

// "flip-x", "flip-y" or "rotate" (90 degrees clockwise, square images only).
export function transform(image, kind) {
  const { width, height } = image;
  if (kind === 'rotate' && width !== height) throw new Error('Rotation requires a square texture');
  const out = makeImage(width, height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      let dx = x;
      let dy = y;
      if (kind === 'flip-x') dx = width - 1 - x;
      else if (kind === 'flip-y') dy = height - 1 - y;
      else if (kind === 'rotate') [dx, dy] = [height - 1 - y, x];
      else throw new Error(`unknown transform ${kind}`);
      const s = (y * width + x) * 4;
      out.data.set(image.data.subarray(s, s + 4), (dy * out.width + dx) * 4);
    }
  }
  return out;
}

// Brightness and contrast in percent on every pixel that isn't transparent.
export function adjust(image, brightness, contrast) {
  const out = copyImage(image);
  const d = out.data;
  for (let i = 0; i < d.length; i += 4) {
    if (d[i + 3] === 0) continue;
    const luma = 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2];
    for (let k = 0; k < 3; k += 1) d[i + k] = luma + ((d[i + k] - luma) * contrast) / 100 + 2.55 * brightness;
  }
  return out;
}

const CHANNELS = { red: 0, green: 1, blue: 2, alpha: 3 };

// "color" is the image itself; a channel shows as opaque grey.
export function channelView(image, channel) {
  if (channel === 'color') return image;
  const k = CHANNELS[channel];
  const out = makeImage(image.width, image.height);
  for (let i = 0; i < image.data.length; i += 4) out.data.set([image.data[i + k], image.data[i + k], image.data[i + k], 255], i);
  return out;
}

// Nearest-neighbour scaling, without smoothing.
export function scaleNearest(image, width, height) {
  const out = makeImage(width, height);
  for (let y = 0; y < height; y += 1) {
    const sy = Math.floor((y * image.height) / height);
    for (let x = 0; x < width; x += 1) {
      const s = (sy * image.width + Math.floor((x * image.width) / width)) * 4;
      out.data.set(image.data.subarray(s, s + 4), (y * width + x) * 4);
    }
  }
  return out;
}

export function sameImage(a, b) {
  return a.width === b.width && a.height === b.height && a.data.every((v, i) => v === b.data[i]);
}
