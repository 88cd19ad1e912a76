// A PNG file chosen for import, checked and decoded to the texture's size.
import { decodePng, pngHeader } from './texture-codec.js';
import { pngClass } from './texture-library.js';
import { scaleNearest } from './texture-pixels.js';
import { MAX_IMPORT_BYTES, importRefusal } from './texture-rules.js';

// { image } or { error } with the text to show.
export async function importTexture(file, target, resize) {
  // Past the limit the file isn't read at all.
  const bytes = file.size > MAX_IMPORT_BYTES ? new Uint8Array(MAX_IMPORT_BYTES + 1)
    : new Uint8Array(await file.arrayBuffer());
  const header = bytes.length > MAX_IMPORT_BYTES ? null : pngHeader(bytes);
  const refusal = importRefusal(bytes, header, target, resize);
  if (refusal) return { error: refusal };
  let image;
  try {
    image = decodePng(await pngClass(), bytes);
  } catch {
    return { error: 'Choose a valid PNG image.' };
  }
  if (image.width !== target.width || image.height !== target.height) image = scaleNearest(image, target.width, target.height);
  return { image };
}
