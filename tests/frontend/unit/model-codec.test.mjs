// The model decoder against fixtures written by the test encoder in every
// variant, the palette's spot values, and damaged files: truncations and bit
// flips decode without throwing, with finite positions and every triangle
// index inside the model.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { parseModel } from '../../../frontend/js/studio/model/model-codec.js';
import { buildHslPalette, hslToRgb } from '../../../frontend/js/studio/model/model-palette.js';
import { encodeModel, sampleModelDesign } from '../../support/model-encoder.mjs';

const FORMATS = ['old', 'type1', 'type2', 'type3'];
const GOLDEN = {
  positions: [0, 0, 0, 100, 0, 0, 100, 0, 100, 0, 0, 100, 50, 200, 50, 50, 200, 50, -3000, -40, 7],
  triangleIndices: [0, 1, 4, 0, 4, 2, 4, 2, 3, 3, 2, 1, 2, 3, 5, 6, 0, 3],
  faceColorsHsl: [127, 64, 0, 927, 927, 21504],
  bounds: [-3000, -200, 0, 100, 40, 100],
  vertexSkin: [0, 0, 1, 1, 2, 2, 3],
};
const list = (values) => (values ? [...values] : values);

describe('model decoder', () => {
  it('decodes the same model from every variant', () => {
    for (const format of FORMATS) {
      const model = parseModel(encodeModel(sampleModelDesign(format)));
      assert.equal(model.format, format);
      assert.deepEqual([model.vertexCount, model.triangleCount, model.droppedTriangles], [7, 6, 0], format);
      assert.deepEqual(list(model.positions), GOLDEN.positions, format);
      assert.deepEqual(list(model.triangleIndices), GOLDEN.triangleIndices, format);
      assert.deepEqual(list(model.faceColorsHsl), GOLDEN.faceColorsHsl, format);
      assert.deepEqual(list(model.faceColorsRgb), GOLDEN.faceColorsHsl.map(hslToRgb), format);
      assert.deepEqual(model.bounds, GOLDEN.bounds, format);
      assert.deepEqual(list(model.vertexSkin), GOLDEN.vertexSkin, format);
      const bounded = format !== 'type1';
      assert.deepEqual(list(model.trianglePriority), bounded ? [0, 1, 2, 3, 15, 7] : null, format);
      assert.deepEqual(list(model.triangleSkin), bounded ? [1, 1, 2, 2, 3, 31] : null, format);
      assert.equal(model.flags.useTextures, 1, format);
      assert.equal(model.flags.useTrianglePriority, 255, format);
      assert.equal('useFaceTextures' in model.flags, format === 'type3', format);
    }
  });

  it('gives every triangle the global priority when none is stored per triangle', () => {
    const design = { ...sampleModelDesign('old'), priority: 7, priorities: [] };
    assert.deepEqual(list(parseModel(encodeModel(design)).trianglePriority), [7, 7, 7, 7, 7, 7]);
    const bare = { ...sampleModelDesign('type2'), triangleSkins: null, vertexSkins: null };
    const model = parseModel(encodeModel(bare));
    assert.deepEqual([model.triangleSkin, model.vertexSkin], [null, null]);
    assert.deepEqual(list(model.triangleIndices), GOLDEN.triangleIndices, 'the skipped skin section is stepped over');
  });

  it('reads short files and zero counts as no model or an empty one', () => {
    assert.equal(parseModel(new Uint8Array([255])), null);
    assert.equal(parseModel(new Uint8Array(0)), null);
    const tiny = parseModel(new Uint8Array([255, 255]));
    assert.deepEqual([tiny.format, tiny.vertexCount, tiny.triangleCount, tiny.bounds], ['type1', 0, 0, null]);
    assert.equal(tiny.positions.length, 0);
    const noTriangles = parseModel(encodeModel({ ...sampleModelDesign('type3'), triangles: [], colours: [], priorities: [], triangleSkins: [] }));
    assert.deepEqual([noTriangles.vertexCount, noTriangles.triangleCount, noTriangles.bounds], [7, 0, null]);
  });

  it('drops triangles that name a vertex outside the model, with their colours', () => {
    for (const format of FORMATS) {
      const design = {
        ...sampleModelDesign(format), vertices: [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
        triangles: [[0, 1, 2], [0, 1, 9], [2, 1, 0]], colours: [1, 2, 3], priorities: [4, 5, 6],
        triangleSkins: [7, 8, 9], vertexSkins: [0, 0, 0],
      };
      const model = parseModel(encodeModel(design));
      assert.deepEqual(list(model.triangleIndices), [0, 1, 2, 2, 1, 0], format);
      assert.deepEqual(list(model.faceColorsHsl), [1, 3], format);
      assert.deepEqual([model.triangleCount, model.droppedTriangles], [2, 1], format);
      if (format !== 'type1') assert.deepEqual(list(model.trianglePriority), [4, 6], format);
    }
  });

  it('repeats the previous position for a vertex without a direction', () => {
    const model = parseModel(encodeModel({ ...sampleModelDesign('old'), vertices: [[5, 6, 7], [5, 6, 7], [5, 6, 8]] , triangles: [[0, 1, 2]], colours: [1], priorities: [0], triangleSkins: [0], vertexSkins: [0, 0, 0] }));
    assert.deepEqual(list(model.positions), [5, -6, 7, 5, -6, 7, 5, -6, 8]);
  });
});

// A small deterministic generator, so a failure names a case that reruns.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function assertSane(model, label) {
  if (model === null) return;
  const vertices = model.positions.length / 3;
  assert.ok(model.positions.every(Number.isFinite), `${label}: finite positions`);
  assert.ok(model.triangleIndices.every((index) => index < vertices), `${label}: every index below ${vertices}`);
  assert.equal(model.faceColorsRgb.length, model.triangleIndices.length / 3, `${label}: one colour per triangle`);
}

describe('damaged model files', () => {
  it('decodes 10,000 truncations and bit flips without a throw', () => {
    const random = generator(20261216);
    const fixtures = FORMATS.map((format) => encodeModel(sampleModelDesign(format)));
    for (let round = 0; round < 10000; round += 1) {
      const source = fixtures[round % fixtures.length];
      let bytes;
      if (round % 2 === 0) {
        // Cut from the front or the back: the trailer moves or the body shrinks.
        const keep = Math.floor(random() * source.length);
        bytes = random() < 0.5 ? source.slice(0, keep) : source.slice(source.length - keep);
      } else {
        bytes = source.slice();
        const flips = 1 + Math.floor(random() * 4);
        for (let f = 0; f < flips; f += 1) {
          const at = Math.floor(random() * bytes.length);
          bytes[at] ^= 1 << Math.floor(random() * 8);
        }
      }
      let model;
      assert.doesNotThrow(() => { model = parseModel(bytes); }, `round ${round}`);
      assertSane(model, `round ${round}`);
    }
  });

  it('keeps a type1 file that claims more than it holds inside its sections', () => {
    const bytes = encodeModel(sampleModelDesign('type1'));
    const claims = bytes.slice();
    // Claim 60,000 vertices and triangles: every reader runs dry and reads 0.
    claims.set([0xea, 0x60, 0xea, 0x60], claims.length - 23);
    const model = parseModel(claims);
    assert.equal(model.vertexCount, 60000);
    assertSane(model, 'oversized type1');
  });
});

describe('HSL palette', () => {
  it('matches the spot values and never stores 0', () => {
    const palette = buildHslPalette();
    assert.equal(palette.length, 65536);
    assert.deepEqual([palette[0], palette[127], palette[64]], [0x000001, 0xfefdfd, 0x887878]);
    assert.equal(palette.indexOf(0), -1);
    assert.equal(hslToRgb(0x10000 + 64), 0x887878, 'only the low 16 bits count');
  });
});
