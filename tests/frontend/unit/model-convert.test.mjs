// Around the decoder: Base64, recolouring, reference meshes, which of an
// object's models a preview shows, and the Wavefront OBJ and MTL text.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { parseModel } from '../../../frontend/js/studio/model/model-codec.js';
import {
  applyRecolors, base64ToBytes, bytesToBase64, modelFromRuntime, previewModels,
} from '../../../frontend/js/studio/model/model-convert.js';
import { modelToMtl, modelToObj } from '../../../frontend/js/studio/model/model-export.js';
import { hslToRgb } from '../../../frontend/js/studio/model/model-palette.js';
import { encodeModel } from '../../support/model-encoder.mjs';

const triangle = (colours) => parseModel(encodeModel({
  format: 'old', vertices: [[0, 0, 0], [10, 0, 0], [0, 10, 5]], triangles: colours.map(() => [0, 1, 2]), colours,
}));

describe('model conversions', () => {
  it('round-trips Base64 and ignores line breaks', () => {
    const bytes = encodeModel({ format: 'type2', vertices: [[1, 2, 3]], triangles: [], colours: [] });
    const text = bytesToBase64(bytes);
    assert.deepEqual(base64ToBytes(`${text.slice(0, 4)}\n${text.slice(4)}`), bytes);
  });

  it('recolours pair after pair and leaves mismatched lists alone', () => {
    const model = triangle([5, 6, 9]);
    const recoloured = applyRecolors(model, [5, 6], [6, 7]);
    assert.deepEqual([...recoloured.faceColorsHsl], [7, 7, 9]);
    assert.deepEqual([...recoloured.faceColorsRgb], [hslToRgb(7), hslToRgb(7), hslToRgb(9)]);
    assert.deepEqual([...model.faceColorsHsl], [5, 6, 9], 'the original stays');
    assert.deepEqual([...applyRecolors(model, [0x10009], [0x20001]).faceColorsHsl], [5, 6, 1], 'low 16 bits');
    for (const [from, to] of [[[5], [6, 7]], [[], []], [null, [1]], [[5], undefined]]) {
      assert.equal(applyRecolors(model, from, to), model, JSON.stringify([from, to]));
    }
  });

  it('converts a reference mesh with y negated and empty lists as null', () => {
    const model = modelFromRuntime({
      positions: [1, 2, 3, 4, -5, 6], indices: [0, 1, 0], colors: [64], priorities: [], triangleSkins: [3], bounds: [1, -5, 3, 4, 2, 6],
    });
    assert.deepEqual([model.format, [...model.positions], model.trianglePriority, [...model.triangleSkin]], ['native', [1, -2, 3, 4, 5, 6], null, [3]]);
    assert.deepEqual([[...model.faceColorsRgb], model.bounds, model.vertexSkin], [[0x887878], [1, -5, 3, 4, 2, 6], null]);
    assert.equal(modelFromRuntime({ positions: [], bounds: [1, 2] }).bounds, null);
  });

  it('picks the models an object previews', () => {
    const cases = [
      [{ modelIds: [1, 2, 3], modelTypes: [10, 22, 10] }, [1, 3]],
      [{ modelIds: [1, 2], modelTypes: [22, 4] }, [1]],
      [{ modelIds: [1, 2], modelTypes: [10] }, [1, 2]],
      [{ modelIds: ['4', 'x', 5.7] }, [4, 5]],
      [{}, []],
    ];
    for (const [fields, ids] of cases) assert.deepEqual(previewModels(fields), ids, JSON.stringify(fields));
  });
});

describe('Wavefront export', () => {
  it('writes one material per colour in order of first use', () => {
    const model = triangle([64, 127, 64]);
    assert.equal(modelToObj(model, 42), [
      '# Talvo cache model 42',
      '# vertices: 3  triangles: 3',
      'mtllib model-42.mtl',
      'o model_42',
      'v 0 0 0',
      'v 10 0 0',
      'v 0 -10 5',
      'usemtl mat_64',
      'f 1 2 3',
      'f 1 2 3',
      'usemtl mat_127',
      'f 1 2 3',
      '',
    ].join('\n'));
    assert.equal(modelToMtl(model, 42), [
      '# Talvo cache model 42 materials',
      'newmtl mat_64', 'Kd 0.5333 0.4706 0.4706', 'Ka 0 0 0', 'Ks 0 0 0', 'illum 1',
      'newmtl mat_127', 'Kd 0.9961 0.9922 0.9922', 'Ka 0 0 0', 'Ks 0 0 0', 'illum 1',
      '',
    ].join('\n'));
  });
});
