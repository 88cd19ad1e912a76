// The canonical JSON writer of the release format, for values built in JavaScript.
//
// Object members sorted by the UTF-8 bytes of their keys, no white space, strings with
// exactly these escapes: \" \\ \b \t \n \f \r, \u00XX for the other characters below
// U+0020, \u003c \u003e \u0026 for < > &, \u2028 and \u2029, and \ufffd for a lone
// surrogate (what an invalid byte becomes in the format); everything else, non-ASCII
// letters and "/" included, as it is. The text ends with one line feed.
//
// Numbers must be safe integers (or BigInts): the release format carries only integers,
// and a fraction written from a double could not promise the exact literal a reader
// expects.

const SHORT_ESCAPES = new Map([
  ['"', '\\"'], ['\\', '\\\\'], ['\b', '\\b'], ['\t', '\\t'], ['\n', '\\n'], ['\f', '\\f'], ['\r', '\\r'],
]);

const hex4 = (code) => `\\u${code.toString(16).padStart(4, '0')}`;

export function canonicalString(text) {
  let out = '"';
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (SHORT_ESCAPES.has(ch)) out += SHORT_ESCAPES.get(ch);
    else if (code < 0x20 || ch === '<' || ch === '>' || ch === '&' || code === 0x2028 || code === 0x2029) out += hex4(code);
    else if (code >= 0xd800 && code <= 0xdfff) out += '\\ufffd';
    else out += ch;
  }
  return `${out}"`;
}

const byUtf8 = (a, b) => Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));

function write(value) {
  if (value === null) return 'null';
  switch (typeof value) {
    case 'boolean':
      return value ? 'true' : 'false';
    case 'bigint':
      return value.toString(10);
    case 'number':
      if (!Number.isSafeInteger(value)) throw new TypeError(`canonical JSON takes only safe integers, not ${value}`);
      return Object.is(value, -0) ? '0' : String(value);
    case 'string':
      return canonicalString(value);
    case 'object':
      if (Array.isArray(value)) return `[${value.map(write).join(',')}]`;
      return `{${Object.keys(value).filter((k) => value[k] !== undefined).sort(byUtf8)
        .map((k) => `${canonicalString(k)}:${write(value[k])}`).join(',')}}`;
    default:
      throw new TypeError(`canonical JSON cannot hold a ${typeof value}`);
  }
}

// The canonical text of `value`, line feed included.
export function canonicalJson(value) {
  return `${write(value)}\n`;
}
