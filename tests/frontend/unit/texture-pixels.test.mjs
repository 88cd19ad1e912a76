// The texture editor's pixel operations on small images, the undo caps, and
// the exact round trip of half-transparent pixels through the PNG library the
// page ships (loaded here from the same file).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';
import vm from 'node:vm';

import { decodeDataUrl, encodeDataUrl, pngHeader } from '../../../frontend/js/studio/texture-codec.js';
import { EditHistory } from '../../../frontend/js/studio/texture-history.js';
import {
  adjust, brush, channelView, copyImage, fill, makeImage, pickerColour, pixelAt, scaleNearest, stroke, transform,
} from '../../../frontend/js/studio/texture-pixels.js';

const R = [255, 0, 0, 255];
const B = [0, 0, 255, 255];
const O = [0, 0, 0, 0];

// An image from rows of pixels, and back.
const image = (rows) => makeImage(rows[0].length, rows.length, Uint8ClampedArray.from(rows.flat(2)));
const rows = (img) => Array.from({ length: img.height }, (_, y) => Array.from({ length: img.width }, (_, x) => pixelAt(img, x, y)));
const blank = (w, h) => image(Array.from({ length: h }, () => Array.from({ length: w }, () => O)));
const marks = (img) => rows(img).map((row) => row.map((p) => (p[3] === 0 ? '.' : p[0] ? 'r' : 'b')).join(''));

// The PNG class of the shipped browser bundle.
function shippedPNG() {
  const file = createRequire(import.meta.url).resolve('pngjs/browser.js');
  const context = { window: {}, setTimeout, clearTimeout };
  vm.createContext(context);
  vm.runInContext(readFileSync(file, 'utf8'), context);
  return context.window.png.PNG;
}

describe('texture pixel operations', () => {
  it('reads the picker colour; alpha 0 is transparent black', () => {
    assert.deepEqual([pickerColour('#ff8000', 128), pickerColour('#FF8000', 0), pickerColour('red', 255), pickerColour('#000001', 300)],
      [[255, 128, 0, 128], O, O, [0, 0, 1, 255]]);
  });

  it('paints a clipped square brush around the point', () => {
    const table = [
      [1, 1, 1, ['....', '.r..', '....', '....']],
      [2, 1, 1, ['....', '.rr.', '.rr.', '....']],
      [3, 0, 0, ['rr..', 'rr..', '....', '....']],
      [4, 3, 3, ['....', '....', '..rr', '..rr']],
    ];
    for (const [size, x, y, expected] of table) {
      const img = blank(4, 4);
      assert.equal(brush(img, x, y, size, R), true);
      assert.deepEqual(marks(img), expected, `size ${size} at ${x},${y}`);
    }
    const img = image([[R, R]]);
    assert.equal(brush(img, 0, 0, 1, [9, 9, 9, 0]), true, 'alpha 0 erases');
    assert.deepEqual(rows(img), [[O, R]]);
    assert.equal(brush(img, 0, 0, 1, O), false, 'nothing changed');
  });

  it('strokes every rounded step between two points', () => {
    const img = blank(5, 3);
    stroke(img, { x: 0, y: 0 }, { x: 4, y: 2 }, 1, B);
    assert.deepEqual(marks(img), ['b....', '.bb..', '...bb']);
    const dot = blank(2, 1);
    stroke(dot, { x: 1, y: 0 }, { x: 1, y: 0 }, 1, B);
    assert.deepEqual(marks(dot), ['.b']);
  });

  it('fills the four-connected region only, and not at all when it has the colour', () => {
    const img = image([[O, O, R, O], [R, O, R, O], [O, R, O, O]]);
    assert.equal(fill(img, 0, 0, B), true);
    assert.deepEqual(marks(img), ['bbr.', 'rbr.', '.r..']);
    const before = copyImage(img);
    assert.equal(fill(img, 1, 0, B), false);
    assert.equal(fill(img, 9, 0, R), false);
    assert.deepEqual(img.data, before.data);
  });

  it('flips and rotates clockwise; a non-square image cannot rotate', () => {
    const img = image([[R, B], [O, O]]);
    assert.deepEqual(marks(transform(img, 'rotate')), ['.r', '.b']);
    assert.deepEqual(marks(transform(img, 'flip-x')), ['br', '..']);
    assert.deepEqual(marks(transform(img, 'flip-y')), ['..', 'rb']);
    const wide = image([[R, B, O]]);
    assert.throws(() => transform(wide, 'rotate'), /^Error: Rotation requires a square texture$/);
    assert.deepEqual(marks(transform(wide, 'flip-x')), ['.br']);
  });

  it('adjusts brightness and contrast around luma, leaving transparent pixels', () => {
    const img = image([[[100, 100, 100, 255], [200, 0, 0, 128], [50, 60, 70, 0]]]);
    const out = adjust(img, 10, 50);
    const luma = 0.2126 * 200;
    assert.deepEqual(rows(out)[0], [[126, 126, 126, 255],
      [Math.round(luma + (200 - luma) / 2 + 25.5), Math.round(luma / 2 + 25.5), Math.round(luma / 2 + 25.5), 128], [50, 60, 70, 0]]);
    assert.deepEqual(rows(adjust(image([[[250, 250, 250, 255]]]), 50, 100))[0], [[255, 255, 255, 255]], 'clamped');
    assert.deepEqual(rows(img)[0][0], [100, 100, 100, 255], 'the source is unchanged');
  });

  it('shows a channel as opaque grey and scales without smoothing', () => {
    const img = image([[[10, 20, 30, 40], [50, 60, 70, 80]]]);
    assert.deepEqual(rows(channelView(img, 'alpha'))[0], [[40, 40, 40, 255], [80, 80, 80, 255]]);
    assert.equal(channelView(img, 'color'), img);
    assert.deepEqual(marks(scaleNearest(image([[R, B]]), 4, 2)), ['rrbb', 'rrbb']);
  });
});

describe('texture undo history', () => {
  const snap = (n, bytes = 4) => ({ fields: { n }, pixels: makeImage(1, bytes / 4) });

  it('keeps at most the count cap, oldest dropped first, and redoes what was undone', () => {
    const history = new EditHistory({ maxCount: 3, maxBytes: 1000 });
    for (let n = 0; n < 5; n += 1) history.record(snap(n));
    assert.equal(history.size, 3);
    assert.deepEqual(history.undo(snap(5)).fields, { n: 4 });
    assert.deepEqual(history.redo(snap(4)).fields, { n: 5 });
    assert.deepEqual([history.undo(snap(5)), history.undo(snap(4)), history.undo(snap(3))].map((s) => s.fields.n), [4, 3, 2]);
    assert.equal(history.undo(snap(2)), null);
    history.record(snap(9));
    assert.equal(history.canRedo, false, 'a new edit ends redo');
  });

  it('keeps at most the byte cap of pixels', () => {
    const history = new EditHistory({ maxCount: 32, maxBytes: 40 });
    for (let n = 0; n < 6; n += 1) history.record(snap(n, 16));
    assert.deepEqual([history.size, history.bytes], [2, 32]);
    history.record(snap(7, 44));
    assert.deepEqual([history.size, history.bytes], [0, 0], 'a snapshot over the cap is not kept');
  });
});

describe('texture PNG round trip', () => {
  it('keeps a half-transparent pixel exactly through import, edit and export', () => {
    const PNG = shippedPNG();
    const source = image([[[200, 100, 50, 3], [1, 2, 3, 4]], [[255, 255, 255, 128], [17, 34, 51, 254]]]);
    const imported = decodeDataUrl(PNG, encodeDataUrl(PNG, source));
    assert.deepEqual(rows(imported), rows(source));
    brush(imported, 1, 1, 1, [9, 8, 7, 1]);
    const url = encodeDataUrl(PNG, imported);
    assert.match(url, /^data:image\/png;base64,iVBORw0KGgo/);
    const exported = decodeDataUrl(PNG, url);
    assert.deepEqual(rows(exported), [[[200, 100, 50, 3], [1, 2, 3, 4]], [[255, 255, 255, 128], [9, 8, 7, 1]]]);
    assert.deepEqual(pngHeader(Uint8Array.from(atob(url.slice(22)), (c) => c.charCodeAt(0))), { width: 2, height: 2 });
  });
});
