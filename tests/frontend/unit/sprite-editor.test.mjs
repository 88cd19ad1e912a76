// The sprite editor's pure parts: palette limits and the display rule, the
// undo history's caps by count and by bytes, drawing on small frames, and the
// project rules (keys, new groups, project files, documents).
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { addColour, nearestIndex, pixelRgba, recolour } from '../../../frontend/js/studio/sprite-palette.js';
import { flipFrame, floodFill, paintSquare, pickAt, resizeFrame, rotateClockwise } from '../../../frontend/js/studio/sprite-pixels.js';
import {
  MESSAGES, binaryKey, emptyFrame, fromDocument, layoutProblem, newProject, readProjectFile, sheetOf, sizeProblem,
  toDocument, validNewGroup,
} from '../../../frontend/js/studio/sprite-rules.js';
import { UndoHistory } from '../../../frontend/js/studio/sprite-undo.js';

const frameOf = (width, rows, alpha = null) => ({
  xOffset: 0, yOffset: 0, width, height: rows.length / width, flags: alpha ? 2 : 0,
  indices: Uint8Array.from(rows), alpha: alpha ? Uint8Array.from(alpha) : null,
});

describe('sprite palette', () => {
  it('adds colours up to 255 and reuses an existing one', () => {
    const full = Array.from({ length: 255 }, (_, i) => `#0000${i.toString(16).padStart(2, '0').toUpperCase()}`);
    assert.deepEqual(addColour(full.slice(0, 254), '#abcdef'), { palette: [...full.slice(0, 254), '#ABCDEF'], index: 255 });
    assert.deepEqual(addColour(full, '#ABCDEF'), { error: MESSAGES.paletteFull });
    assert.deepEqual(addColour(full, '#000005'), { palette: full, index: 6 });
    assert.deepEqual(addColour([], 'red'), { error: 'Choose a colour.' });
  });

  it('never recolours transparency and keeps the other entries', () => {
    assert.deepEqual(recolour(['#111111', '#222222'], 2, '#ff0000'), { palette: ['#111111', '#FF0000'] });
    assert.equal(recolour(['#111111'], 0, '#FF0000').error, 'Transparency cannot be recolored.');
    assert.equal(recolour(['#111111'], 2, '#FF0000').error, 'Choose a colour.');
  });

  it('shows index 0 and indices beyond the palette as black, alpha by the alpha byte', () => {
    const palette = ['#102030'];
    const cases = [
      [0, undefined, [0, 0, 0, 0]], [1, undefined, [16, 32, 48, 255]], [2, undefined, [0, 0, 0, 255]],
      [1, 128, [16, 32, 48, 128]], [0, 200, [0, 0, 0, 200]],
    ];
    for (const [index, alpha, rgba] of cases) assert.deepEqual(pixelRgba(palette, index, alpha), rgba, `${index}/${alpha}`);
    assert.equal(nearestIndex(['#000000', '#FFFFFF', '#FF0000'], [250, 10, 10]), 3);
  });
});

describe('sprite undo history', () => {
  it('keeps at most the snapshot count, dropping the oldest', () => {
    const history = new UndoHistory({ maxSnapshots: 3 });
    for (const s of ['a', 'b', 'c', 'd']) history.record(s);
    assert.equal(history.size, 3);
    assert.deepEqual([history.undo('e'), history.undo('d'), history.undo('c'), history.undo('b')], ['d', 'c', 'b', null]);
    assert.deepEqual([history.redo('b'), history.redo('c')], ['c', 'd']);
  });

  it('drops the oldest snapshots once their bytes pass the cap, but keeps the newest', () => {
    const history = new UndoHistory({ maxBytes: 10 });
    history.record('aaaa');
    history.record('bbbb');
    assert.deepEqual([history.size, history.bytes], [2, 8]);
    history.record('cccc');
    assert.deepEqual([history.size, history.bytes], [2, 8]);
    history.record('x'.repeat(25));
    assert.deepEqual([history.size, history.bytes], [1, 25]);
  });

  it('forgets what could be redone after a new edit', () => {
    const history = new UndoHistory();
    history.record('one');
    assert.equal(history.undo('two'), 'one');
    history.record('one');
    assert.equal(history.canRedo, false);
  });
});

describe('sprite drawing', () => {
  it('paints a square brush around the pointer, clipped to the frame', () => {
    const frame = frameOf(3, [0, 0, 0, 0, 0, 0, 0, 0, 0]);
    assert.equal(paintSquare(frame, 0, 0, { index: 2, size: 2 }), 1);
    assert.deepEqual([...frame.indices], [2, 0, 0, 0, 0, 0, 0, 0, 0]);
    assert.equal(paintSquare(frame, 2, 2, { index: 1, size: 3 }), 4);
    assert.deepEqual([...frame.indices], [2, 0, 0, 0, 1, 1, 0, 1, 1]);
  });

  it('paints the mirror positions across the frame when mirroring is on', () => {
    const frame = frameOf(4, [0, 0, 0, 0, 0, 0, 0, 0]);
    assert.equal(paintSquare(frame, 0, 0, { index: 1, mirror: { x: true } }), 2);
    assert.deepEqual([...frame.indices], [1, 0, 0, 1, 0, 0, 0, 0]);
    assert.equal(paintSquare(frame, 1, 0, { index: 2, mirror: { x: true, y: true } }), 4);
    assert.deepEqual([...frame.indices], [1, 2, 2, 1, 0, 2, 2, 0]);
  });

  it('gives a frame an alpha channel when the opacity is below 255', () => {
    const frame = frameOf(2, [1, 0]);
    paintSquare(frame, 1, 0, { index: 1, alpha: 100 });
    assert.deepEqual([[...frame.indices], [...frame.alpha], frame.flags], [[1, 1], [255, 100], 2]);
    paintSquare(frame, 0, 0, { index: 0 });
    assert.deepEqual([[...frame.indices], [...frame.alpha]], [[0, 1], [0, 100]]);
  });

  it('fills four-connected pixels of the same index and alpha only', () => {
    const frame = frameOf(3, [0, 1, 0, 0, 1, 0, 1, 0, 0]);
    assert.equal(floodFill(frame, 0, 0, { index: 2 }), 2);
    assert.deepEqual([...frame.indices], [2, 1, 0, 2, 1, 0, 1, 0, 0]);
    assert.equal(floodFill(frame, 0, 0, { index: 2 }), 0, 'nothing when the fill is already there');
    assert.deepEqual(pickAt(frame, 1, 0), { index: 1, alpha: 255 });
    assert.equal(pickAt(frame, 3, 0), null);
  });
});

describe('sprite frame transforms', () => {
  it('flips in x and y and turns clockwise, alpha with the pixels', () => {
    // 3 x 2:  1 2 3
    //         4 5 6
    const frame = frameOf(3, [1, 2, 3, 4, 5, 6], [11, 12, 13, 14, 15, 16]);
    assert.deepEqual([...flipFrame(frame, 'x').indices], [3, 2, 1, 6, 5, 4]);
    assert.deepEqual([...flipFrame(frame, 'y').indices], [4, 5, 6, 1, 2, 3]);
    const turned = rotateClockwise(frame);
    assert.deepEqual([turned.width, turned.height, [...turned.indices], [...turned.alpha]],
      [2, 3, [4, 1, 5, 2, 6, 3], [14, 11, 15, 12, 16, 13]]);
    assert.deepEqual([...rotateClockwise(turned).indices], [6, 5, 4, 3, 2, 1], 'twice is half a turn');
  });

  it('keeps the top-left pixels when a frame is resized', () => {
    const frame = frameOf(3, [1, 2, 3, 4, 5, 6], [11, 12, 13, 14, 15, 16]);
    const smaller = resizeFrame(frame, 2, 1);
    assert.deepEqual([[...smaller.indices], [...smaller.alpha]], [[1, 2], [11, 12]]);
    assert.deepEqual([...resizeFrame(frame, 4, 3).indices], [1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0]);
  });
});

describe('sprite project rules', () => {
  it('accepts new groups by key and canvas size', () => {
    const cases = [
      ['4_0_0', 128, 128, true], ['5_10_3', 4096, 2048, true], ['5_10_3', 4096, 2049, false], ['4_01_2', 8, 8, false],
      ['6_1_1', 8, 8, false], ['4_12345678_1', 8, 8, false], ['4_1_1', 0, 8, false], ['4_1_1', 8.5, 8, false],
    ];
    for (const [key, w, h, ok] of cases) assert.equal(validNewGroup(key, w, h), ok, `${key} ${w}x${h}`);
    const project = newProject('4_1_1');
    assert.deepEqual([project.palette, project.frames.length, project.frames[0].width, project.maxHeight], [['#FFFFFF'], 1, 128, 128]);
  });

  it('round-trips a document and reads project files strictly', () => {
    const project = newProject('4_1_1', 2, 1);
    project.frames[0].indices[1] = 1;
    const doc = toDocument(project);
    assert.equal(doc.frames[0].indices, 'AAE=');
    assert.deepEqual(fromDocument(doc).frames[0].indices, Uint8Array.from([0, 1]));
    assert.deepEqual(readProjectFile(JSON.stringify(doc)), { document: doc });
    assert.deepEqual(readProjectFile('{'), { error: MESSAGES.badProject });
    assert.deepEqual(readProjectFile(JSON.stringify({ ...doc, frames: [] })), { error: MESSAGES.badProject });
    assert.deepEqual(readProjectFile(JSON.stringify({ ...doc, key: '4_01_1' })), { error: MESSAGES.badProjectKey });
  });

  it('names keys of binaries, sheets and layouts', () => {
    assert.deepEqual([binaryKey('5_1_2.dat', '4_0_0'), binaryKey('group.dat', '4_0_0')], ['5_1_2', '4_0_0']);
    assert.deepEqual(sheetOf(8, 8, 0, 1), { w: 8, h: 8, gap: 0, margin: 1 });
    assert.equal(sheetOf(0, 8, 0, 0), null);
    assert.equal(sheetOf(8, 8, -1, 0), null);
    const project = newProject('4_1_1', 4, 4);
    assert.equal(layoutProblem(project), null);
    project.frames.push({ ...emptyFrame(2, 2), xOffset: 3 });
    assert.equal(layoutProblem(project), MESSAGES.frameOutside);
  });

  it('checks new canvas and frame sizes against the canvas, the other frames and the pixel limit', () => {
    const project = newProject('4_1_1', 8, 8);
    project.frames.push({ ...emptyFrame(4, 4), xOffset: 4 });
    const sizes = { canvasWidth: 8, canvasHeight: 8, width: 8, height: 8, xOffset: 0, yOffset: 0 };
    const cases = [
      [{}, null],
      [{ width: 0, height: 0 }, null],
      [{ xOffset: 1 }, MESSAGES.frameOutside],
      [{ yOffset: -1, height: 4 }, MESSAGES.frameOutside],
      [{ canvasWidth: 4097 }, MESSAGES.frameOutside],
      [{ canvasWidth: 6, width: 6 }, 'Another frame extends beyond the new canvas.'],
      // With the other frame's 16 pixels the limit is 8,388,608 in all.
      [{ canvasWidth: 4096, canvasHeight: 4096, width: 4096, height: 2047, yOffset: 0 }, null],
      [{ canvasWidth: 4096, canvasHeight: 4096, width: 4096, height: 2048 }, MESSAGES.tooManyPixels],
    ];
    for (const [change, problem] of cases) assert.equal(sizeProblem(project, 0, { ...sizes, ...change }), problem, JSON.stringify(change));
    const alone = newProject('4_1_1', 8, 8);
    assert.equal(sizeProblem(alone, 0, { ...sizes, canvasWidth: 4096, canvasHeight: 4096, width: 4096, height: 2048 }), null,
      'exactly 8,388,608 pixels');
  });
});
