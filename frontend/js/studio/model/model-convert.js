// Conversions around the decoded model: Base64 text to bytes, recolouring,
// a reference mesh of the services into the same in-memory form, and which of
// an object's models a preview shows.
import { sharedPalette } from './model-palette.js';

export function base64ToBytes(text) {
  const clean = String(text ?? '').replace(/\s+/g, '');
  const binary = globalThis.atob(clean);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function bytesToBase64(bytes) {
  let binary = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return globalThis.btoa(binary);
}

// Pairs apply one after another, so a colour produced by one pair can be
// changed again by a later one.
export function applyRecolors(model, from, to) {
  if (!model || model.faceColorsHsl.length === 0 || !Array.isArray(from) || !Array.isArray(to)
    || from.length !== to.length || from.length === 0) return model;
  const palette = sharedPalette();
  const hsl = Uint16Array.from(model.faceColorsHsl);
  const rgb = Uint32Array.from(model.faceColorsRgb);
  for (let k = 0; k < from.length; k += 1) {
    const source = Number(from[k]) & 0xffff;
    const target = Number(to[k]) & 0xffff;
    for (let i = 0; i < hsl.length; i += 1) {
      if (hsl[i] === source) {
        hsl[i] = target;
        rgb[i] = palette[target];
      }
    }
  }
  return { ...model, faceColorsHsl: hsl, faceColorsRgb: rgb };
}

const filled = (values, Type) => (Array.isArray(values) && values.length > 0 ? Type.from(values) : null);

export function modelFromRuntime(mesh) {
  const source = mesh ?? {};
  const positions = Float32Array.from(source.positions ?? []);
  for (let i = 1; i < positions.length; i += 3) positions[i] = -positions[i];
  const faceColorsHsl = Uint16Array.from(source.colors ?? source.faceColorsHsl ?? []);
  const palette = sharedPalette();
  const bounds = Array.isArray(source.bounds) && source.bounds.length === 6 ? source.bounds.map(Number) : null;
  const triangleIndices = Uint32Array.from(source.indices ?? source.triangleIndices ?? []);
  return {
    format: 'native',
    vertexCount: positions.length / 3,
    triangleCount: triangleIndices.length / 3,
    droppedTriangles: 0,
    positions,
    triangleIndices,
    faceColorsHsl,
    faceColorsRgb: Uint32Array.from(faceColorsHsl, (value) => palette[value]),
    trianglePriority: filled(source.priorities, Uint8Array),
    triangleSkin: filled(source.triangleSkins, Uint16Array),
    vertexSkin: filled(source.vertexSkins, Uint16Array),
    bounds,
    texturedTriangleCount: 0,
    flags: {},
  };
}

const integers = (values) => (Array.isArray(values) ? values.map(Number).filter(Number.isFinite).map(Math.trunc) : []);

export function previewModels(fields) {
  const ids = integers(fields?.modelIds);
  const types = integers(fields?.modelTypes);
  if (types.length !== ids.length || ids.length === 0) return ids;
  const chosen = types.includes(10) ? 10 : types[0];
  return ids.filter((_, index) => types[index] === chosen);
}
