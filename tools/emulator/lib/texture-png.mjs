// RGBA PNGs for the emulated texture slots, written with Node's zlib, and the
// header facts the services read back from an uploaded PNG.

import { crc32, deflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

// An 8-bit RGBA PNG of `rgba` (width * height * 4 bytes, row by row).
export function encodeRgbaPng(width, height, rgba) {
  const stride = width * 4;
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y += 1) {
    raw[y * (stride + 1)] = 0;  // filter: none
    Buffer.from(rgba.buffer, rgba.byteOffset + y * stride, stride).copy(raw, y * (stride + 1) + 1);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bit depth
  header[9] = 6;  // colour type RGBA
  return Buffer.concat([SIGNATURE, chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// { width, height, hasAlpha } from the signature and IHDR, or null.
export function pngHeader(bytes) {
  if (bytes.length < 33 || !bytes.subarray(0, 8).equals(SIGNATURE)) return null;
  if (bytes.readUInt32BE(8) !== 13 || bytes.toString('latin1', 12, 16) !== 'IHDR') return null;
  const colourType = bytes[25];
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), hasAlpha: colourType === 4 || colourType === 6 };
}

// A size x size brick pattern in the colour of `seed`, with a half-transparent
// band along the top so the editor always meets alpha it must keep.
export function brickTexture(size, seed) {
  const rgba = new Uint8Array(size * size * 4);
  const base = [(seed * 67) % 200 + 40, (seed * 31) % 160 + 40, (seed * 97) % 120 + 40];
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const row = Math.floor(y / 8);
      const mortar = y % 8 === 7 || (x + (row % 2) * 8) % 16 === 15;
      const i = (y * size + x) * 4;
      const [r, g, b] = mortar ? [200, 200, 190] : base;
      rgba.set([r, g, b, y < 4 ? 128 : 255], i);
    }
  }
  return encodeRgbaPng(size, size, rgba);
}
