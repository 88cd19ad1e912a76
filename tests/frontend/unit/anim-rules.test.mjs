// Animation frames: the trigonometry tables, one frame applied to rest
// positions, the two frame-field forms normalised and written back, the
// archive document and the timeline's errors, and the sequence TOML rewrite
// (one-line and multi-line arrays, keys inside tables, no key at all).
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { COSINE, SINE, applyFrame, restPositions, vertexGroups } from '../../../frontend/js/studio/anim/frame-transform.js';
import {
  cellWidth, loadSequencePlayback, normalizeSequenceFrames, sequenceTomlEntries, writeSequenceFrameFields,
} from '../../../frontend/js/studio/anim/sequence-frames.js';
import { rewriteTomlArrays } from '../../../frontend/js/studio/anim/seq-toml.js';

const refs = (normalized) => normalized.frames.map(({ archive, file }) => `${archive}:${file}`);

describe('frame transforms', () => {
  it('builds the integer tables', () => {
    assert.deepEqual([SINE[0], COSINE[0], SINE[512], COSINE[512], SINE[1024], COSINE[1536]], [0, 65536, 65536, 0, 0, 0]);
    assert.equal(SINE[256], Math.trunc(65536 * Math.SQRT1_2));
    assert.equal(SINE[1536], -65536);
  });

  it('applies pivot, translate, rotate and scale to the joint groups only', () => {
    const model = { vertexSkin: Uint16Array.from([0, 1, 1, 2]) };
    const groups = vertexGroups(model);
    assert.deepEqual(groups, [[0], [1, 2], [3]]);
    const cases = [
      ['translate group 1', [{ jointIdx: 0, type: 1, dx: 5, dy: -3, dz: 2 }], [0, 0, 0, 105, -3, 2, 5, 97, 2, 7, 7, 7]],
      ['rotate (100, 0) by dz 512 about the origin', [{ jointIdx: 1, type: 2, dx: 0, dy: 0, dz: 512 }], [0, 0, 0, 0, -100, 0, 100, 0, 0, 7, 7, 7]],
      ['pivot on empty groups takes d', [{ jointIdx: 3, type: 0, dx: 100, dy: 0, dz: 0 }, { jointIdx: 1, type: 2, dx: 0, dy: 0, dz: 1024 }],
        [0, 0, 0, 100, 0, 0, 200, -100, 0, 7, 7, 7]],
      ['pivot on the average, then scale about it', [{ jointIdx: 0, type: 0, dx: 0, dy: 0, dz: 0 }, { jointIdx: 0, type: 3, dx: 256, dy: 64, dz: 128 }],
        [0, 0, 0, 150, 25, 0, -50, 75, 0, 7, 7, 7]],
      ['alpha and a joint without a map move nothing', [{ jointIdx: 0, type: 5, dx: 9, dy: 9, dz: 9 }, { jointIdx: 9, type: 1, dx: 1, dy: 1, dz: 1 }],
        [0, 0, 0, 100, 0, 0, 0, 100, 0, 7, 7, 7]],
    ];
    for (const [label, transforms, expected] of cases) {
      const positions = Float64Array.from([0, 0, 0, 100, 0, 0, 0, 100, 0, 7, 7, 7]);
      applyFrame(positions, groups, [[1], [1], [0], [5]], transforms);
      assert.deepEqual([...positions], expected, label);
    }
  });

  it('truncates the pivot average toward zero', () => {
    const positions = Float64Array.from([-3, 0, 0, 0, 0, 0]);
    applyFrame(positions, [[0, 1]], [[0]], [{ jointIdx: 0, type: 0, dx: 0, dy: 0, dz: 0 }, { jointIdx: 0, type: 3, dx: 0, dy: 128, dz: 128 }]);
    assert.deepEqual([...positions], [-1, 0, 0, -1, 0, 0]);
  });

  it('rotates with 32-bit arithmetic shifts about x and y too', () => {
    const positions = Float64Array.from([0, 100, 0, 0, 0, -7]);
    applyFrame(positions, [[0, 1]], [[0]], [{ jointIdx: 0, type: 2, dx: 512, dy: 512, dz: 0 }]);
    // (0, 100, 0): about x -> (0, 0, 100); about y -> (100, 0, 0).
    // (0, 0, -7): about x -> (0, 7, 0); about y it stays (0, 7, 0).
    assert.deepEqual([...positions], [100, 0, 0, 0, 7, 0]);
    const negative = Float64Array.from([-1, 0, 0]);
    applyFrame(negative, [[0]], [[0]], [{ jointIdx: 0, type: 2, dx: 0, dy: 0, dz: 256 }]);
    // -46340 >> 16 is -1 and 46340 >> 16 is 0: the shift floors, it does not truncate.
    assert.deepEqual([...negative], [-1, 0, 0]);
    assert.deepEqual([COSINE[256], SINE[256]], [46340, 46340]);
  });

  it('gives back the rest positions with y un-negated', () => {
    assert.deepEqual([...restPositions({ positions: Float32Array.from([1, -2, 3]) })], [1, 2, 3]);
  });
});

describe('sequence frame fields', () => {
  it('normalises the combined form', () => {
    const normalized = normalizeSequenceFrames({ vornFrameIds: [7 * 65536 + 3, 0xffffffff, 'x', 7 * 65536 + 4.9], vornFrameDurations: [5, 6] });
    assert.equal(normalized.format, 'vorn');
    assert.deepEqual(refs(normalized), ['7:3', '7:4']);
    assert.deepEqual(normalized.delays, [5, 6], 'delays follow their ids, the last one repeats');
    assert.equal(normalized.loopCount, -1);
    assert.equal(normalizeSequenceFrames({ hasVornFrames: true, primaryFrameIds: [1] }).frames.length, 0);
  });

  it('normalises the split form with short base and delay lists', () => {
    const cases = [
      [{ frameBases: [12], primaryFrameIds: [1, 2, 3] }, ['12:1', '12:2', '12:3'], [1, 1, 1]],
      [{ frameBases: [12], primaryFrameIds: [1, 2, 3], frameDelays: [4] }, ['12:1', '12:2', '12:3'], [4, 4, 4]],
      [{ frameBases: [3, -1, 4], primaryFrameIds: [1, 2, 65535], frameDelays: [2, 3, 9] }, ['3:1'], [2]],
      [{ primaryFrameIds: [1, 2] }, [], []],
      [{ frameBases: [5], primaryFrameIds: [-4, '6', null], loopCount: 3 }, ['5:6'], [1]],
    ];
    for (const [fields, frames, delays] of cases) {
      const normalized = normalizeSequenceFrames(fields);
      assert.equal(normalized.format, 'split');
      assert.deepEqual([refs(normalized), normalized.delays], [frames, delays], JSON.stringify(fields));
    }
    assert.equal(normalizeSequenceFrames({ loopCount: 3 }).loopCount, 3);
  });

  it('writes both forms back, padding the delays', () => {
    const frames = [{ archive: 7, file: 3 }, { archive: 7, file: 4 }, { archive: 8, file: 1 }];
    assert.deepEqual(writeSequenceFrameFields({ id: 1 }, 'vorn', frames, [2]), {
      id: 1, vornFrameIds: [458755, 458756, 524289], vornFrameDurations: [2, 2, 2], hasVornFrames: true,
    });
    const split = writeSequenceFrameFields({}, 'split', frames, []);
    assert.deepEqual(split, { primaryFrameIds: [3, 4, 1], frameBases: [7, 7, 8], frameDelays: [1, 1, 1], hasFrames: true });
    assert.deepEqual(sequenceTomlEntries(split, 'split').map(([key]) => key), ['primaryFrameIds', 'frameDelays', 'frameBases']);
    assert.deepEqual([cellWidth(1), cellWidth(5), cellWidth(100)], [18, 30, 64]);
  });

  it('loads each archive once and names what is missing', async () => {
    const archive = JSON.stringify({ baseId: 9, base: { jointCount: 2, frameMaps: [[0], [1]] }, frames: { 3: [{ jointIdx: 0, type: 1, dx: 1, dy: 0, dz: 0 }], 4: [] } });
    const fetched = [];
    const fetchArchive = async (id) => {
      fetched.push(id);
      return id === 7 ? archive : '{"frames":{}}';
    };
    const playback = await loadSequencePlayback({ vornFrameIds: [458755, 458756, 458755] }, fetchArchive);
    assert.deepEqual(fetched, [7]);
    assert.deepEqual(playback.timeline.map(({ file, baseId, transforms }) => [file, baseId, transforms.length]), [[3, 9, 1], [4, 9, 0], [3, 9, 1]]);
    await assert.rejects(loadSequencePlayback({ vornFrameIds: [458757] }, fetchArchive), { message: 'animation archive 7 has no frame 5' });
    await assert.rejects(loadSequencePlayback({ frameBases: [2], primaryFrameIds: [1] }, fetchArchive), { message: 'animation archive 2 is malformed' });
    await assert.rejects(loadSequencePlayback({ frameBases: [2], primaryFrameIds: [1] }, async () => 'not json'), { message: 'animation archive 2 is malformed' });
    await assert.rejects(loadSequencePlayback({}, fetchArchive), { message: 'sequence has no playable frames' });
  });
});

describe('sequence TOML rewrite', () => {
  const entries = [['frameDelays', [4, 5]], ['frameBases', []]];
  it('replaces one-line and multi-line root arrays in place', () => {
    const text = 'id = 808\nframeDelays = [1, 2]\nframeBases = [\n  7, # "]" in a comment\n  7,\n]\nname = "a [b]"\n';
    assert.deepEqual(rewriteTomlArrays(text, entries), { text: 'id = 808\nframeDelays = [ 4, 5 ]\nframeBases = [ ]\nname = "a [b]"\n' });
  });

  it('puts a missing key before the first table, never inside it', () => {
    const text = 'id = 808\n\n[extra]\nframeDelays = [ 9 ]\n[[more]]\nframeBases = [1]\n';
    assert.deepEqual(rewriteTomlArrays(text, entries), {
      text: 'id = 808\n\nframeDelays = [ 4, 5 ]\nframeBases = [ ]\n[extra]\nframeDelays = [ 9 ]\n[[more]]\nframeBases = [1]\n',
    });
  });

  it('appends a missing key at the end after trimming, and refuses text it cannot follow', () => {
    assert.deepEqual(rewriteTomlArrays('id = 808\nframeBases = [ 1 ]\n\n  \n', [['frameDelays', [3]]]),
      { text: 'id = 808\nframeBases = [ 1 ]\nframeDelays = [ 3 ]\n' });
    assert.deepEqual(rewriteTomlArrays('', [['frameDelays', [3]]]), { text: 'frameDelays = [ 3 ]\n' });
    assert.match(rewriteTomlArrays('frameDelays = [ 1,\n 2\n', entries).error, /never ends/);
    assert.match(rewriteTomlArrays('name = "open\nframeDelays = [1]\n', entries).error, /never ends/);
  });
});
