// What the model browser shows of a model: its trailer lines, the counts,
// bounds and size, and the palette of its most frequent face colours.

const yes = (flag) => (flag === 1 ? 'yes' : 'no');

export function trailerRows(detail) {
  const t = detail?.trailer;
  if (!t) return [['Size', `${detail?.size ?? 0} bytes`], ['Trailer', 'unreadable']];
  return [
    ['Format', String(t.format ?? '?')],
    ['Size', `${detail.size ?? 0} bytes`],
    ['Vertices', String(t.vertexCount ?? 0)],
    ['Triangles', String(t.triangleCount ?? 0)],
    ['Textured triangles', String(t.texturedTriangleCount ?? 0)],
    ['Textures', yes(t.useTextures)],
    ['Alpha', yes(t.useAlpha)],
    ['Priority', t.useTrianglePriority === 255 ? 'per-triangle' : `global (${t.useTrianglePriority ?? 0})`],
    ['Triangle skins', yes(t.useTriangleSkins)],
    ['Vertex skins', yes(t.useVertexSkins)],
    ['X data', String(t.dataLengthX ?? 0)],
    ['Y data', String(t.dataLengthY ?? 0)],
    ['Z data', String(t.dataLengthZ ?? 0)],
    ['Triangle data', String(t.dataLengthTriangle ?? 0)],
  ];
}

export function countsLine(model) {
  return `${model.vertexCount} v · ${model.triangleIndices.length / 3} t`;
}

export function boundsLines(model) {
  const b = model.bounds;
  if (!b) return { bounds: '—', size: '—' };
  return {
    bounds: `(${b[0]}, ${b[1]}, ${b[2]}) – (${b[3]}, ${b[4]}, ${b[5]})`,
    size: `${b[3] - b[0]} × ${b[4] - b[1]} × ${b[5] - b[2]}`,
  };
}

// The 24 most frequent face colours (ties in order of first use) and the
// number of distinct colours.
export function paletteSummary(model, limit = 24) {
  const counts = new Map();
  for (const value of model.faceColorsHsl) counts.set(value, (counts.get(value) ?? 0) + 1);
  const order = [...counts.entries()].map(([hsl, count], first) => ({ hsl, count, first }));
  order.sort((a, b) => b.count - a.count || a.first - b.first);
  return { distinct: counts.size, top: order.slice(0, limit).map(({ hsl, count }) => ({ hsl, count })) };
}

export function rgbHex(rgb) {
  return `#${rgb.toString(16).padStart(6, '0')}`;
}

export function pageLabel(page, total, per) {
  const pages = Math.max(1, Math.ceil((Number(total) || 0) / per));
  return `Page ${page} of ${pages}`;
}
