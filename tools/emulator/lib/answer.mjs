// Answers are plain records { status, headers, body } that route handlers return
// instead of writing to the response. Keeping them as values lets a fault delay,
// cut or drop the answer a route would have given, and keeps handlers free of I/O.

// Thrown by handlers for a request they refuse; the router turns it into the
// services' error convention, a JSON object with "error".
export class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// headers: lower-case names; content-length is always computed on delivery.
export function answer(status, body = Buffer.alloc(0), headers = {}) {
  return { status, headers, body: Buffer.isBuffer(body) ? body : Buffer.from(body) };
}

export function jsonAnswer(status, value, headers = {}) {
  return answer(status, JSON.stringify(value), {
    'content-type': 'application/json; charset=utf-8',
    ...headers,
  });
}

export function errorAnswer(status, message) {
  return jsonAnswer(status, { error: message });
}

// A body of exactly `size` bytes that still decodes as JSON where the size allows:
// {"pad":"aaaa"} from 10 bytes up, "{}" plus blanks below that, and blanks for 0 or 1.
export function paddedJson(size) {
  if (size >= 10) return Buffer.from(`{"pad":"${'a'.repeat(size - 10)}"}`);
  if (size >= 2) return Buffer.from(`{}${' '.repeat(size - 2)}`);
  return Buffer.from(' '.repeat(size));
}

// Reads the whole request body; rejects with HttpError 413 past `limit` bytes.
export function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let size = 0;
    let failed = false;
    req.on('data', (chunk) => {
      if (failed) return;
      size += chunk.length;
      if (size > limit) {
        failed = true;
        reject(new HttpError(413, `request body exceeds ${limit} bytes`));
        return;
      }
      parts.push(chunk);
    });
    req.on('end', () => {
      if (!failed) resolve(Buffer.concat(parts));
    });
    req.on('error', (err) => {
      if (!failed) reject(err);
      failed = true;
    });
  });
}
