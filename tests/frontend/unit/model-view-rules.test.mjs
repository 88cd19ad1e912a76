// What the preview and the model browser compute without a DOM: the camera
// fitted to the parts' bounds, playback timing, the colour modes, the
// trailer lines and the palette summary.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { groupColour, modeColours, priorityColour } from '../../../frontend/js/studio/model/model-mesh.js';
import { paletteSummary, trailerRows } from '../../../frontend/js/studio/model/model-rules.js';
import { advancePlayback, fitCamera, shiftBounds, unionBounds } from '../../../frontend/js/studio/model/preview-camera.js';

const close = (actual, expected, label) => actual.forEach((value, i) => assert.ok(Math.abs(value - expected[i]) < 1e-6, `${label}: ${actual} vs ${expected}`));

describe('preview camera', () => {
  it('fits the union of the parts from the chosen direction', () => {
    const bounds = unionBounds([[0, -10, 0, 100, 50, 60], null, shiftBounds([0, 0, 0, 10, 10, 10], { x: 200, y: 5, z: 0 })]);
    assert.deepEqual(bounds, [0, -10, 0, 210, 50, 60]);
    const front = fitCamera(bounds, 'front', 45, 1);
    assert.deepEqual(front.centre, [105, -20, 30]);
    const radius = Math.hypot(210, 60, 60) / 2;
    assert.equal(front.radius, radius);
    const distance = 1.25 * (radius / Math.sin((22.5 * Math.PI) / 180));
    close(front.position, [105, -20, 30 + distance], 'front');
    assert.deepEqual([front.minDistance, front.maxDistance], [0.4 * radius, 12 * radius]);
    const tiny = fitCamera([0, 0, 0, 1, 1, 1], 'top', 45, 2);
    assert.equal(tiny.radius, 40, 'at least 40');
    assert.ok(tiny.position[1] > tiny.centre[1] && Math.abs(tiny.position[0] - tiny.centre[0]) < 1e-9);
  });

  it('advances frames by delay times 20 ms at the chosen speed and wraps', () => {
    const delays = [1, 3, 0];
    const cases = [
      [{ frame: 0, accumulated: 0 }, 19, 1, { frame: 0, accumulated: 19 }],
      [{ frame: 0, accumulated: 0 }, 20, 1, { frame: 1, accumulated: 0 }],
      [{ frame: 1, accumulated: 0 }, 100, 0.5, { frame: 1, accumulated: 50 }],
      [{ frame: 1, accumulated: 50 }, 10, 2, { frame: 2, accumulated: 10 }],
      [{ frame: 2, accumulated: 10 }, 10, 1, { frame: 0, accumulated: 0 }],
    ];
    for (const [state, elapsed, speed, expected] of cases) {
      assert.deepEqual(advancePlayback(state, elapsed, speed, delays), expected, JSON.stringify([state, elapsed, speed]));
    }
    const stalled = advancePlayback({ frame: 0, accumulated: 0 }, 1e9, 1, delays);
    assert.ok(stalled.frame >= 0 && stalled.frame < 3 && stalled.accumulated <= 60, 'a stall skips at most one loop');
  });
});

describe('colour modes', () => {
  it('colours priorities and skin groups', () => {
    assert.deepEqual([priorityColour(0), priorityColour(15), priorityColour(31)], [0x2850dc, 0xff5014, 0xff5014]);
    assert.equal(priorityColour(7) >> 16, Math.round(40 + 215 * 7 / 15));
    assert.equal(groupColour(null), 0x808080);
    assert.equal(groupColour(33), groupColour(1));
    const model = {
      triangleIndices: Uint32Array.from([0, 1, 2, 1, 2, 0]), faceColorsRgb: Uint32Array.from([5, 6]),
      trianglePriority: null, triangleSkin: null, vertexSkin: Uint16Array.from([4, 9, 9]),
    };
    assert.deepEqual([...modeColours(model, 'priority')], [priorityColour(0), priorityColour(0)]);
    assert.deepEqual([...modeColours(model, 'group')], [groupColour(4), groupColour(9)]);
    assert.deepEqual([...modeColours(model, 'default')], [5, 6]);
  });
});

describe('model browser rules', () => {
  it('reads the trailer as the browser shows it', () => {
    const rows = Object.fromEntries(trailerRows({ size: 99, trailer: { format: 'old', useTrianglePriority: 3, useAlpha: 1, useTextures: 0 } }));
    assert.deepEqual([rows.Format, rows.Size, rows.Priority, rows.Alpha, rows.Textures], ['old', '99 bytes', 'global (3)', 'yes', 'no']);
    assert.equal(Object.fromEntries(trailerRows({ size: 1, trailer: { useTrianglePriority: 255 } })).Priority, 'per-triangle');
    assert.deepEqual(trailerRows({ size: 5, trailer: null }), [['Size', '5 bytes'], ['Trailer', 'unreadable']]);
  });

  it('lists the most frequent colours, ties in order of first use', () => {
    const colours = Uint16Array.from([9, 4, 4, 7, 9, 4, ...Array.from({ length: 30 }, (_, i) => 100 + i)]);
    const summary = paletteSummary({ faceColorsHsl: colours });
    assert.equal(summary.distinct, 33);
    assert.equal(summary.top.length, 24);
    assert.deepEqual(summary.top.slice(0, 4), [{ hsl: 4, count: 3 }, { hsl: 9, count: 2 }, { hsl: 7, count: 1 }, { hsl: 100, count: 1 }]);
  });
});

describe('preview input', () => {
  it('keeps parts and ids that are whole numbers of at least 0', async () => {
    const { previewParts } = await import('../../../frontend/js/studio/model/model-preview.js');
    const parts = previewParts({
      parts: [{ modelId: 4, recolorOriginal: [1], recolorTarget: [2], translateX: 5, translateY: -6, translateZ: 'x' }, { modelId: -1 }, { modelId: 'abc' }],
    });
    assert.deepEqual(parts, [{ modelId: 4, recolours: [[[1], [2]], [undefined, undefined]], offsets: { x: 5, y: -6, z: 0 } }]);
    const ids = previewModelIds(previewParts({ modelIds: [3, '7', -2, 'x', 1.5, null], recolorOriginal: [9], recolorTarget: [8] }));
    assert.deepEqual(ids, [3, 7]);
  });
});

function previewModelIds(parts) {
  return parts.map((part) => part.modelId);
}
