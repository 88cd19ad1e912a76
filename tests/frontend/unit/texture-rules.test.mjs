// The texture editor's rules: the first slot, settings groups and bounds, the
// PNG import checks, when save and review are allowed, and the plan's texts.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  canReview, canSave, defaultSlot, exportJson, fieldControl, groupFields, importRefusal, lastPage, planLines, publishOutcome,
} from '../../../frontend/js/studio/texture-rules.js';

const SIG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const png = (length = 100) => Uint8Array.from({ length }, (_, i) => SIG[i] ?? 0);

describe('texture editor rules', () => {
  it('opens 197 when listed, else the first slot with an image, else the first', () => {
    const e = (id, hasImage) => ({ id, has_image: hasImage });
    assert.deepEqual([defaultSlot([e(1, false), e(197, false), e(2, true)]), defaultSlot([e(1, false), e(2, true)]),
      defaultSlot([e(1, false), e(5, false)]), defaultSlot([])], [197, 2, 1, null]);
    assert.deepEqual([lastPage(0), lastPage(60), lastPage(61)], [1, 1, 2]);
  });

  it('groups the native settings, with two more from slot 1429, and bounds them', () => {
    const schema = ['transparentTexture', 'aByte1225', 'aShort1221', 'anInt1226', 'aByte1211', 'aByte1203', 'repeatMode']
      .map((key) => ({ key, kind: key === 'transparentTexture' ? 'flag' : 'byte', min: 0, max: 100 }));
    const keys = (slot) => Object.fromEntries(Object.entries(groupFields(slot, schema)).map(([g, f]) => [g, f.map((x) => x.key)]));
    assert.deepEqual(keys(1428).other, ['aByte1211', 'aByte1203', 'repeatMode']);
    assert.deepEqual(keys(1429).other, ['repeatMode']);
    assert.deepEqual([fieldControl(1, schema[0], 1), fieldControl(1, schema[0], 7), fieldControl(1429, schema[4], 0),
      fieldControl(1428, schema[4], 0)], [{ type: 'checkbox' }, { type: 'number', min: 0, max: 100 },
      { type: 'number', min: 0, max: 4 }, { type: 'number', min: 0, max: 100 }]);
  });

  it('refuses imports in order: size, signature, dimensions, texture size unless resizing', () => {
    const target = { width: 64, height: 64 };
    const cases = [
      [png(262145), { width: 64, height: 64 }, false, 'PNG must be at most 256 KB.'],
      [png(262144), { width: 64, height: 64 }, false, null],
      [Uint8Array.from([1, 2, 3, 4, 5, 6, 7, 8, 9]), { width: 64, height: 64 }, false, 'Choose a valid PNG image.'],
      [png(), null, false, 'Choose a valid PNG image.'],
      [png(), { width: 4097, height: 1 }, true, 'PNG dimensions must be at most 4096 × 4096.'],
      [png(), { width: 32, height: 32 }, false, 'The PNG is 32 × 32; this texture is 64 × 64. Enable resizing to import it.'],
      [png(), { width: 4096, height: 4096 }, true, null],
    ];
    for (const [bytes, header, resize, expected] of cases) assert.equal(importRefusal(bytes, header, target, resize), expected);
  });

  it('saves only unsaved, valid, not stale edits; reviews only a saved draft with the permission', () => {
    const detail = (status) => ({ draft_status: status });
    assert.deepEqual([
      canSave({ dirty: true, formValid: true, detail: detail('draft') }), canSave({ dirty: false, formValid: true, detail: detail('live') }),
      canSave({ dirty: true, formValid: false, detail: detail('live') }), canSave({ dirty: true, formValid: true, detail: detail('stale') }),
    ], [true, false, false, false]);
    assert.deepEqual([
      canReview({ dirty: false, detail: detail('draft'), mayDeploy: true }), canReview({ dirty: true, detail: detail('draft'), mayDeploy: true }),
      canReview({ dirty: false, detail: detail('live'), mayDeploy: true }), canReview({ dirty: false, detail: detail('draft'), mayDeploy: false }),
    ], [true, false, false, false]);
  });

  it('words a plan, an empty plan and the publish outcome', () => {
    assert.deepEqual(planLines({ operations: [] }), ['This draft matches the live texture. There are no changes to publish.']);
    const plan = { operations: [{}], image_changed: false, field_changes: [{ field: 'aByte1225', before: 1, after: 2 }] };
    assert.deepEqual(planLines(plan, [{ key: 'aByte1225', label: 'Brightness level' }]).slice(0, 2),
      ['1 setting(s) change.', 'Brightness level: 1 (live) → 2 (draft)']);
    assert.deepEqual([publishOutcome({ published: false }), publishOutcome({}), publishOutcome({ published: true, backup: 'b1' })],
      ['Publication did not complete.', 'Publication did not complete.', 'Published. Rollback backup: b1.']);
    assert.equal(exportJson({ id: 5, cache_path: 'textures/5.png', schema: [] }, { a: 1 }),
      '{\n  "id": 5,\n  "cache_path": "textures/5.png",\n  "fields": {\n    "a": 1\n  }\n}');
  });
});
