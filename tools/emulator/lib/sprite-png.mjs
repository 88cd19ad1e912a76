// PNG files of sprite artwork: RGBA images written with Node's zlib, and the
// plain PNGs an editor imports (8-bit greyscale, RGB, palette or RGBA, with or
// without alpha, not interlaced) read back into RGBA pixels. Enough for the
// emulated sprite groups; any other PNG is refused with a message.

import { crc32, deflateSync, inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
// Pixels a decoded image may hold; larger artwork is refused before inflating.
export const MAX_IMAGE_PIXELS = 8388608;

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

// An RGBA PNG of width x height from `rgba` (4 bytes a pixel, row by row).
export function encodeRgbaPng(width, height, rgba) {
  const rows = Buffer.alloc(height * (1 + width * 4));
  for (let y = 0; y < height; y += 1) {
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(rows, y * (1 + width * 4) + 1);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(Math.max(1, width), 0);
  header.writeUInt32BE(Math.max(1, height), 4);
  header[8] = 8;
  header[9] = 6;
  // A 0 x 0 frame still becomes a valid 1 x 1 transparent picture.
  const data = width === 0 || height === 0 ? Buffer.alloc(5) : rows;
  return Buffer.concat([SIGNATURE, chunk('IHDR', header), chunk('IDAT', deflateSync(data)), chunk('IEND', Buffer.alloc(0))]);
}

const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

function unfilter(raw, width, height, bpp) {
  const stride = width * bpp;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x += 1) {
      const a = x >= bpp ? out[y * stride + x - bpp] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? out[(y - 1) * stride + x - bpp] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (predictor === undefined) throw new Error(`unknown PNG filter ${filter}`);
      out[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return out;
}

// { width, height, rgba } of a PNG file's bytes; throws an Error with the reason.
export function decodePng(bytes) {
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG file');
  let offset = 8;
  let header = null;
  let palette = Buffer.alloc(0);
  let transparency = Buffer.alloc(0);
  const data = [];
  while (offset + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('ascii', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (body.length !== length) throw new Error('truncated PNG chunk');
    if (type === 'IHDR') header = body;
    else if (type === 'PLTE') palette = body;
    else if (type === 'tRNS') transparency = body;
    else if (type === 'IDAT') data.push(body);
    else if (type === 'IEND') break;
    offset += 12 + length;
  }
  if (!header || header.length !== 13) throw new Error('PNG without a header');
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const [depth, colourType, , , interlace] = header.subarray(8);
  const channels = CHANNELS[colourType];
  if (depth !== 8 || channels === undefined || interlace !== 0) throw new Error('unsupported PNG format');
  if (width === 0 || height === 0 || width * height > MAX_IMAGE_PIXELS) throw new Error('PNG size out of range');
  const raw = inflateSync(Buffer.concat(data), { maxOutputLength: height * (1 + width * channels) });
  if (raw.length !== height * (1 + width * channels)) throw new Error('PNG data has the wrong size');
  const pixels = unfilter(raw, width, height, channels);
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i += 1) {
    const p = pixels.subarray(i * channels, (i + 1) * channels);
    let rgbaPixel;
    if (colourType === 0) rgbaPixel = [p[0], p[0], p[0], 255];
    else if (colourType === 4) rgbaPixel = [p[0], p[0], p[0], p[1]];
    else if (colourType === 2) rgbaPixel = [p[0], p[1], p[2], 255];
    else if (colourType === 6) rgbaPixel = [p[0], p[1], p[2], p[3]];
    else rgbaPixel = [palette[p[0] * 3] ?? 0, palette[p[0] * 3 + 1] ?? 0, palette[p[0] * 3 + 2] ?? 0, transparency[p[0]] ?? 255];
    rgba.set(rgbaPixel, i * 4);
  }
  return { width, height, rgba };
}
