// multipart/form-data bodies as the services read them, through the WHATWG
// FormData parser that ships with Node (undici), so the emulator checks what
// the launcher sends against an independent implementation.

import { createHash } from 'node:crypto';

import { HttpError } from './answer.mjs';

// Resolves to [{ name, fileName, type, bytes }] in the order sent; text fields
// have fileName null and type ''. Refuses with 400 what does not parse.
export async function readForm(ctx) {
  const type = ctx.headers['content-type'] ?? '';
  if (!/^multipart\/form-data;\s*boundary=/i.test(type)) {
    throw new HttpError(400, 'expected a multipart/form-data body');
  }
  let form;
  try {
    form = await new Response(ctx.body, { headers: { 'content-type': type } }).formData();
  } catch (err) {
    throw new HttpError(400, `malformed multipart body: ${err.message}`);
  }
  const fields = [];
  for (const [name, value] of form.entries()) {
    if (typeof value === 'string') {
      fields.push({ name, fileName: null, type: '', bytes: Buffer.from(value, 'utf8') });
    } else {
      fields.push({ name, fileName: value.name, type: value.type, bytes: Buffer.from(await value.arrayBuffer()) });
    }
  }
  return fields;
}

export function sha256Hex(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

// What a test needs to compare: no bytes, their size and digest.
export function describeFields(fields) {
  return fields.map(({ name, fileName, type, bytes }) => ({
    name, fileName, type, size: bytes.length, sha256: sha256Hex(bytes),
  }));
}
