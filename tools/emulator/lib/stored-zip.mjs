// A ZIP archive of stored (uncompressed) entries, written piece by piece so a
// build of any size can be streamed without holding it: each entry's bytes come
// from a generator that can be run again, once to measure (size, CRC-32) and
// once to send. Sizes stay below 4 GiB (no ZIP64), which every test build does.

import { crc32 } from 'node:zlib';

const u16 = (v) => { const b = Buffer.alloc(2); b.writeUInt16LE(v); return b; };
const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; };
// 2026-01-01 00:00 in DOS time, so the same entries always give the same bytes.
const DOS_TIME = 0;
const DOS_DATE = ((2026 - 1980) << 9) | (1 << 5) | 1;

// entries: [{ name, pieces: () => iterable of Buffers }]. Returns the entries
// with their measured size and crc.
export function measureEntries(entries) {
  return entries.map((entry) => {
    let size = 0;
    let crc = 0;
    for (const piece of entry.pieces()) {
      size += piece.length;
      crc = crc32(piece, crc);
    }
    return { ...entry, size, crc };
  });
}

function localHeader(entry, name) {
  return Buffer.concat([u32(0x04034b50), u16(20), u16(0x0800), u16(0), u16(DOS_TIME), u16(DOS_DATE),
    u32(entry.crc), u32(entry.size), u32(entry.size), u16(name.length), u16(0), name]);
}

function centralHeader(entry, name, offset) {
  return Buffer.concat([u32(0x02014b50), u16(20), u16(20), u16(0x0800), u16(0), u16(DOS_TIME), u16(DOS_DATE),
    u32(entry.crc), u32(entry.size), u32(entry.size), u16(name.length), u16(0), u16(0), u16(0), u16(0),
    u32(0), u32(offset), name]);
}

// The archive's bytes in pieces, for measured entries.
export function* zipPieces(measured) {
  const central = [];
  let offset = 0;
  for (const entry of measured) {
    const name = Buffer.from(entry.name, 'utf8');
    const header = localHeader(entry, name);
    central.push(centralHeader(entry, name, offset));
    yield header;
    yield* entry.pieces();
    offset += header.length + entry.size;
  }
  const directory = Buffer.concat(central);
  yield directory;
  yield Buffer.concat([u32(0x06054b50), u16(0), u16(0), u16(measured.length), u16(measured.length),
    u32(directory.length), u32(offset), u16(0)]);
}
