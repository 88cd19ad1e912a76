// Where everything of a model file lives: the variant from the last two
// bytes, the fields of each variant's trailer, and the order and sizes of
// its body sections. Pure layout; model-codec.js does the decoding.
import { fieldReader } from './section-reader.js';

const TRAILER_SIZE = { old: 18, type1: 23, type2: 23, type3: 26 };

export function modelVariant(bytes) {
  if (bytes.length < 2) return null;
  const [marker, kind] = [bytes[bytes.length - 2], bytes[bytes.length - 1]];
  if (marker !== 255) return 'old';
  return { 253: 'type3', 254: 'type2', 255: 'type1' }[kind] ?? 'old';
}

// Field offsets inside each trailer, after the three fields they all share.
const OFFSETS = {
  old: { texture: 5, vertexSkin: 9, x: 10, y: 12, z: 14, triangle: 16 },
  type1: { renderType: 5, texture: 9, vertexSkin: 10, x: 11, y: 13, z: 15, triangle: 17, textureCoordinates: 19 },
  type2: { texture: 5, vertexSkin: 9, animaya: 10, x: 11, y: 13, z: 15, triangle: 17, vertexSkinLength: 19 },
  type3: {
    texture: 5, faceTexture: 9, vertexSkin: 10, animaya: 11, x: 12, y: 14, z: 16, triangle: 18,
    faceBundle: 20, vertexSkinLength: 22,
  },
};

export function readTrailer(bytes, format) {
  const field = fieldReader(bytes, bytes.length - TRAILER_SIZE[format]);
  const at = OFFSETS[format];
  const optional8 = (name) => (at[name] === undefined ? 0 : field.u8(at[name]));
  const optional16 = (name) => (at[name] === undefined ? 0 : field.u16(at[name]));
  return {
    vertexCount: field.u16(0),
    triangleCount: field.u16(2),
    texturedTriangleCount: field.u8(4),
    priority: field.u8(6),
    alpha: field.u8(7),
    triangleSkin: field.u8(8),
    texture: field.u8(at.texture),
    vertexSkin: field.u8(at.vertexSkin),
    renderType: optional8('renderType'),
    faceTexture: optional8('faceTexture'),
    animaya: optional8('animaya'),
    lengthX: field.u16(at.x),
    lengthY: field.u16(at.y),
    lengthZ: field.u16(at.z),
    lengthTriangle: field.u16(at.triangle),
    lengthTextureCoordinates: optional16('textureCoordinates'),
    lengthVertexSkin: optional16('vertexSkinLength'),
    lengthFaceBundle: optional16('faceBundle'),
  };
}

const set = (flag) => flag === 1;

// The body sections in file order as [name, length]; a section whose
// condition is false has length 0.
export function sectionList(format, t) {
  const V = t.vertexCount;
  const T = t.triangleCount;
  const N = t.texturedTriangleCount;
  const perTrianglePriority = t.priority === 255;
  const xyz = [['x', t.lengthX], ['y', t.lengthY], ['z', t.lengthZ]];
  if (format === 'old' || format === 'type2') {
    return [
      ['directions', V], ['types', T], ['priorities', perTrianglePriority ? T : 0],
      ['triangleSkins', set(t.triangleSkin) ? T : 0], ['textures', set(t.texture) ? T : 0],
      ['vertexSkins', format === 'old' ? (set(t.vertexSkin) ? V : 0) : t.lengthVertexSkin],
      ['alpha', set(t.alpha) ? T : 0], ['triangles', t.lengthTriangle], ['colours', 2 * T],
      ['textureMapping', 6 * N], ...xyz,
    ];
  }
  if (format === 'type3') {
    return [
      ['texturedTypes', N], ['directions', V], ['textures', set(t.texture) ? T : 0], ['types', T],
      ['priorities', perTrianglePriority ? T : 0], ['triangleSkins', set(t.triangleSkin) ? T : 0],
      ['vertexSkins', t.lengthVertexSkin], ['alpha', set(t.alpha) ? T : 0], ['triangles', t.lengthTriangle],
      ['faceTextures', set(t.faceTexture) ? 2 * T : 0], ['faceBundle', t.lengthFaceBundle], ['colours', 2 * T], ...xyz,
    ];
  }
  return [
    ['texturedTypes', N], ['directions', V], ['renderTypes', set(t.renderType) ? T : 0], ['types', T],
    ['priorities', perTrianglePriority ? T : 0], ['triangleSkins', set(t.triangleSkin) ? T : 0],
    ['vertexSkins', set(t.vertexSkin) ? V : 0], ['alpha', set(t.alpha) ? T : 0], ['triangles', t.lengthTriangle],
    ['faceTextures', set(t.texture) && N > 0 ? 2 * T : 0], ['textureCoordinates', t.lengthTextureCoordinates],
    ['colours', 2 * T], ...xyz,
  ];
}

// name -> { start, length }, walking the list from offset 0.
export function sectionStarts(list) {
  const sections = {};
  let offset = 0;
  for (const [name, length] of list) {
    sections[name] = { start: offset, length };
    offset += length;
  }
  return sections;
}
