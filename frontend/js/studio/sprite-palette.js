// A sprite group's palette: up to 255 colours as "#RRGGBB", index 0 being
// transparency; the colour a pixel shows; adding and recolouring entries.

export const MAX_COLOURS = 255;

// "#RRGGBB" upper-case from an <input type="color"> value or any "#rrggbb".
export function normaliseHex(text) {
  return /^#[0-9a-fA-F]{6}$/.test(text ?? '') ? text.toUpperCase() : null;
}

const channels = (hex) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));

// [r, g, b, a] of a pixel: black for index 0 or one beyond the palette; alpha
// from the alpha byte when the frame has an alpha channel, else 255 for a
// non-zero index and 0 for index 0.
export function pixelRgba(palette, index, alphaByte) {
  const hex = index === 0 ? undefined : palette[index - 1];
  const [r, g, b] = hex ? channels(hex) : [0, 0, 0];
  const a = alphaByte ?? (index === 0 ? 0 : 255);
  return [r, g, b, a];
}

// { palette, index } with `hex` added (or its existing index), or { error }.
export function addColour(palette, hex) {
  const colour = normaliseHex(hex);
  if (!colour) return { error: 'Choose a colour.' };
  const existing = palette.indexOf(colour);
  if (existing >= 0) return { palette, index: existing + 1 };
  if (palette.length >= MAX_COLOURS) return { error: 'Palette has 255 colors. Recolor an existing entry.' };
  return { palette: [...palette, colour], index: palette.length + 1 };
}

// The palette with entry `index` (1 to the palette's length) set to `hex`, or
// { error }: index 0 is transparency and has no colour.
export function recolour(palette, index, hex) {
  const colour = normaliseHex(hex);
  if (index === 0) return { error: 'Transparency cannot be recolored.' };
  if (!colour || !Number.isInteger(index) || index < 1 || index > palette.length) return { error: 'Choose a colour.' };
  return { palette: palette.map((c, i) => (i === index - 1 ? colour : c)) };
}

// The palette index whose colour is nearest to [r, g, b] (squared distance),
// 1-based; 0 for an empty palette.
export function nearestIndex(palette, [r, g, b]) {
  let best = 0;
  let bestDistance = Infinity;
  palette.forEach((hex, i) => {
    const [pr, pg, pb] = channels(hex);
    const distance = (pr - r) ** 2 + (pg - g) ** 2 + (pb - b) ** 2;
    if (distance < bestDistance) {
      best = i + 1;
      bestDistance = distance;
    }
  });
  return best;
}
