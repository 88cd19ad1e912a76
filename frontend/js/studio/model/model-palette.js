// The 16-bit HSL colour of the game's models and its RGB table. A value holds
// the hue in bits 15-10, the saturation in bits 9-7 and the lightness in bits
// 6-0. The table is built once per page (65,536 entries) and shared by every
// decoder, preview and export.

function channel(t, p, q) {
  let x = t;
  if (x < 0) x += 1;
  if (x > 1) x -= 1;
  if (6 * x < 1) return p + (q - p) * 6 * x;
  if (2 * x < 1) return q;
  if (3 * x < 2) return p + (q - p) * (2 / 3 - x) * 6;
  return p;
}

function toByte(value) {
  return Math.min(255, Math.max(0, Math.trunc(256 * value)));
}

function entry(value) {
  const hue = (value >> 10) / 64 + 1 / 128;
  const saturation = ((value >> 7) & 7) / 8 + 1 / 16;
  const lightness = (value & 127) / 128;
  const q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const p = 2 * lightness - q;
  const red = toByte(channel(hue + 1 / 3, p, q));
  const green = toByte(channel(hue, p, q));
  const blue = toByte(channel(hue - 1 / 3, p, q));
  // 0 stands for "no colour" in the game's own tables, so black is stored as 1.
  return red * 65536 + green * 256 + blue || 1;
}

export function buildHslPalette() {
  const table = new Uint32Array(65536);
  for (let value = 0; value < 65536; value += 1) table[value] = entry(value);
  return table;
}

let shared = null;

export function sharedPalette() {
  shared ??= buildHslPalette();
  return shared;
}

export function hslToRgb(value) {
  return sharedPalette()[value & 0xffff];
}
