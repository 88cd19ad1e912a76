// PNG bytes to RGBA pixels and back, exactly: a canvas would premultiply
// alpha and change the colour of half-transparent pixels, so the editor goes
// through the PNG library (vendor/pngjs.js, its PNG class passed in) instead.

const PREFIX = 'data:image/png;base64,';

export function base64ToBytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function bytesToBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// { width, height } from the IHDR chunk, or null.
export function pngHeader(bytes) {
  if (bytes.length < 24 || String.fromCharCode(...bytes.subarray(12, 16)) !== 'IHDR') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

// The library reads only its own Buffer class, the one of a PNG's data.
const bufferFrom = (PNG, bytes) => new PNG({ width: 1, height: 1 }).data.constructor.from(bytes);

// { width, height, data } of a PNG file; throws when it doesn't decode.
export function decodePng(PNG, bytes) {
  const png = PNG.sync.read(bufferFrom(PNG, bytes));
  return { width: png.width, height: png.height, data: new Uint8ClampedArray(png.data) };
}

export function encodePng(PNG, image) {
  const png = new PNG({ width: image.width, height: image.height });
  png.data.set(image.data);
  return new Uint8Array(PNG.sync.write(png));
}

export function decodeDataUrl(PNG, url) {
  if (typeof url !== 'string' || !url.startsWith(PREFIX)) throw new Error('not a PNG data URL');
  return decodePng(PNG, base64ToBytes(url.slice(PREFIX.length)));
}

export function encodeDataUrl(PNG, image) {
  return PREFIX + bytesToBase64(encodePng(PNG, image));
}
