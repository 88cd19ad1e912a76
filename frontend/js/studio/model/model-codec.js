// Decodes the game's binary model files (all four variants) into the
// in-memory model the previews, the browser and the exports share. Every
// section is read through a bounded reader, so a truncated or damaged file
// never throws: missing values read as 0, and a triangle that names a vertex
// outside the model is dropped rather than handed to the renderer.
import { sharedPalette } from './model-palette.js';
import { modelVariant, readTrailer, sectionList, sectionStarts } from './model-layout.js';
import { SectionReader } from './section-reader.js';

function flagsOf(format, t) {
  const flags = {
    useTextures: t.texture,
    useTrianglePriority: t.priority,
    useAlpha: t.alpha,
    useTriangleSkins: t.triangleSkin,
    useVertexSkins: t.vertexSkin,
    useAnimaya: format === 'type2' || format === 'type3' ? t.animaya : 0,
  };
  if (format === 'type3') flags.useFaceTextures = t.faceTexture;
  return flags;
}

function emptyModel(format, t) {
  return {
    format,
    vertexCount: t.vertexCount,
    triangleCount: t.triangleCount,
    droppedTriangles: 0,
    positions: new Float32Array(0),
    triangleIndices: new Uint32Array(0),
    faceColorsHsl: new Uint16Array(0),
    faceColorsRgb: new Uint32Array(0),
    trianglePriority: null,
    triangleSkin: null,
    vertexSkin: null,
    bounds: null,
    texturedTriangleCount: t.texturedTriangleCount,
    flags: flagsOf(format, t),
  };
}

function decodeVertices(bytes, sections, count) {
  const directions = new SectionReader(bytes, sections.directions.start, sections.directions.length);
  const readers = ['x', 'y', 'z'].map((axis) => new SectionReader(bytes, sections[axis].start, sections[axis].length));
  const positions = new Float32Array(count * 3);
  const bounds = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
  let x = 0;
  let y = 0;
  let z = 0;
  for (let i = 0; i < count; i += 1) {
    const direction = directions.u8();
    if (direction & 1) x += readers[0].compact();
    if (direction & 2) y += readers[1].compact();
    if (direction & 4) z += readers[2].compact();
    positions[i * 3] = x;
    positions[i * 3 + 1] = 0 - y;
    positions[i * 3 + 2] = z;
    bounds[0] = Math.min(bounds[0], x);
    bounds[1] = Math.min(bounds[1], y);
    bounds[2] = Math.min(bounds[2], z);
    bounds[3] = Math.max(bounds[3], x);
    bounds[4] = Math.max(bounds[4], y);
    bounds[5] = Math.max(bounds[5], z);
  }
  return { positions, bounds: count > 0 ? bounds : null };
}

// Walks the strip-compressed triangle list; returns every triangle's three
// indices in file order, valid or not.
function decodeTriangles(bytes, sections, count) {
  const types = new SectionReader(bytes, sections.types.start, sections.types.length);
  const data = new SectionReader(bytes, sections.triangles.start, sections.triangles.length);
  const indices = new Int32Array(count * 3);
  let a = 0;
  let b = 0;
  let c = 0;
  let last = 0;
  for (let i = 0; i < count; i += 1) {
    const type = types.u8();
    if (type === 1) {
      a = last + data.compact();
      b = a + data.compact();
      c = b + data.compact();
      last = c;
    } else if (type === 2) {
      b = c;
      c = last + data.compact();
      last = c;
    } else if (type === 3) {
      a = c;
      c = last + data.compact();
      last = c;
    } else if (type === 4) {
      [a, b] = [b, a];
      c = last + data.compact();
      last = c;
    }
    indices[i * 3] = a;
    indices[i * 3 + 1] = b;
    indices[i * 3 + 2] = c;
  }
  return indices;
}

function perTriangleBytes(bytes, section, count) {
  const reader = new SectionReader(bytes, section.start, section.length);
  const values = new Uint8Array(count);
  for (let i = 0; i < count; i += 1) values[i] = reader.u8();
  return values;
}

function perTriangleColours(bytes, section, count) {
  const reader = new SectionReader(bytes, section.start, section.length);
  const values = new Uint16Array(count);
  for (let i = 0; i < count; i += 1) values[i] = reader.u16();
  return values;
}

function widen(values) {
  return values ? Uint16Array.from(values) : null;
}

// Keeps the triangles whose three indices name vertices of the model, and
// their per-triangle values alongside.
function keepValidTriangles(indices, vertexCount, perTriangle) {
  const count = indices.length / 3;
  const keep = [];
  for (let i = 0; i < count; i += 1) {
    const [a, b, c] = [indices[i * 3], indices[i * 3 + 1], indices[i * 3 + 2]];
    if (a >= 0 && b >= 0 && c >= 0 && a < vertexCount && b < vertexCount && c < vertexCount) keep.push(i);
  }
  const triangleIndices = new Uint32Array(keep.length * 3);
  keep.forEach((source, target) => triangleIndices.set(indices.subarray(source * 3, source * 3 + 3), target * 3));
  const pick = (values) => {
    if (!values) return null;
    if (keep.length === count) return values;
    const picked = new values.constructor(keep.length);
    keep.forEach((source, target) => { picked[target] = values[source]; });
    return picked;
  };
  const kept = Object.fromEntries(Object.entries(perTriangle).map(([name, values]) => [name, pick(values)]));
  return { triangleIndices, kept, dropped: count - keep.length };
}

export function parseModel(input) {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input ?? []);
  const format = modelVariant(bytes);
  if (!format) return null;
  const trailer = readTrailer(bytes, format);
  const model = emptyModel(format, trailer);
  if (trailer.vertexCount === 0 || trailer.triangleCount === 0) return model;

  const sections = sectionStarts(sectionList(format, trailer));
  const V = trailer.vertexCount;
  const T = trailer.triangleCount;
  const { positions, bounds } = decodeVertices(bytes, sections, V);
  const indices = decodeTriangles(bytes, sections, T);
  const faceColorsHsl = perTriangleColours(bytes, sections.colours, T);

  let trianglePriority = null;
  let triangleSkin = null;
  if (format !== 'type1') {
    trianglePriority = trailer.priority === 255
      ? perTriangleBytes(bytes, sections.priorities, T)
      : new Uint8Array(T).fill(trailer.priority);
    if (trailer.triangleSkin === 1) triangleSkin = widen(perTriangleBytes(bytes, sections.triangleSkins, T));
  }
  const vertexSkin = trailer.vertexSkin === 1 ? widen(perTriangleBytes(bytes, sections.vertexSkins, V)) : null;

  const { triangleIndices, kept, dropped } = keepValidTriangles(indices, V, { faceColorsHsl, trianglePriority, triangleSkin });
  const palette = sharedPalette();
  const faceColorsRgb = new Uint32Array(kept.faceColorsHsl.length);
  for (let i = 0; i < faceColorsRgb.length; i += 1) faceColorsRgb[i] = palette[kept.faceColorsHsl[i]];

  return {
    ...model,
    triangleCount: triangleIndices.length / 3,
    droppedTriangles: dropped,
    positions,
    triangleIndices,
    faceColorsHsl: kept.faceColorsHsl,
    faceColorsRgb,
    trianglePriority: kept.trianglePriority,
    triangleSkin: kept.triangleSkin,
    vertexSkin,
    bounds,
  };
}
