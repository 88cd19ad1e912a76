// A reader over one section of a model file. It never reads past its own
// section nor past the file: a byte it cannot read is 0, so a truncated or
// damaged file decodes to something finite instead of throwing or wandering
// into the next section.

export class SectionReader {
  constructor(bytes, start, length) {
    this.bytes = bytes;
    this.position = Math.max(0, start);
    this.end = Math.max(this.position, Math.min(bytes.length, start + Math.max(0, length)));
  }

  get exhausted() {
    return this.position >= this.end;
  }

  u8() {
    if (this.position >= this.end) return 0;
    const value = this.bytes[this.position];
    this.position += 1;
    return value;
  }

  u16() {
    return this.u8() * 256 + this.u8();
  }

  // The signed compact value: one byte for -64..63, two for -16384..16383.
  // Once the section is used up the value is 0, not -64.
  compact() {
    if (this.position >= this.end) return 0;
    const first = this.u8();
    if (first < 128) return first - 64;
    return ((first & 127) * 256 + this.u8()) - 16384;
  }
}

// Reads big-endian fields at fixed offsets of a block that may start before
// the file does (a file shorter than its trailer); missing bytes are 0.
export function fieldReader(bytes, start) {
  const u8 = (offset) => {
    const index = start + offset;
    return index >= 0 && index < bytes.length ? bytes[index] : 0;
  };
  return { u8, u16: (offset) => u8(offset) * 256 + u8(offset + 1) };
}
