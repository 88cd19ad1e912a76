// The balance editors' rules: typed text to values, the labels of list and
// header, when a draft may be saved, discarded or published, and what a review says.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  NPC_FIELDS, canDiscard, canPublish, canSave, entryName, fieldValue, fileLines, isChanged, notSafeMessage,
  parseInteger, parseNumber, publishPrompt, recordLine, selectableIds, showsBadge, sourceBadge, workingCopy,
} from '../../../frontend/js/studio/balance-rules.js';

const npcField = (key) => NPC_FIELDS.find((f) => f.key === key);

describe('balance editor rules', () => {
  it('reads integers and numbers from typed text, empty as 0', () => {
    assert.deepEqual(['', '12', '12.9', '-3.7', 'abc', ' 7 ', '1e3'].map(parseInteger), [0, 12, 12, -3, 0, 7, 1000]);
    assert.deepEqual(['', '0.453', 'x', '2'].map(parseNumber), [0, 0.453, 0, 2]);
    assert.deepEqual([
      fieldValue(npcField('combatLevel'), '70000'), fieldValue(npcField('size'), '-4'),
      fieldValue(npcField('combatTypeOverride'), ''), fieldValue(npcField('combatTypeOverride'), '3'),
      fieldValue(npcField('name'), 'x'.repeat(90)).length, fieldValue(npcField('aggressive'), true),
    ], [65535, 0, null, 3, 80, true]);
  });

  it('counts a working copy as changed only while it differs as JSON', () => {
    const loaded = { name: 'Whip', price: 1, extra: { keep: [1] } };
    const working = workingCopy(loaded);
    working.extra.keep.push(2);
    assert.deepEqual([isChanged(workingCopy(loaded), loaded), isChanged(working, loaded), loaded.extra.keep], [false, true, [1]]);
  });

  it('labels entries, sources and records', () => {
    assert.deepEqual([entryName({ name: '' }), entryName({ name: 'Goblin' }), showsBadge('clean'), showsBadge('stale')],
      ['(no name)', 'Goblin', false, true]);
    assert.equal(sourceBadge({ sourceRevision: '0123456789abcdef' }), 'gameserver CFG · 0123456789ab');
    const detail = { liveRecordRevision: 'fedcba9876543210', sourceFiles: [{ path: 'data/cfg/items.cfg', sha256: 'a'.repeat(64) }] };
    assert.deepEqual([recordLine(detail), fileLines(detail)], ['record fedcba987654', [`items.cfg ${'a'.repeat(12)}`]]);
  });

  it('saves all but stale drafts, discards drafts and publishes only staged ones', () => {
    const cases = [
      [{ status: 'clean', draft: null }, [true, false, false]],
      [{ status: 'staged', draft: {} }, [true, true, true]],
      [{ status: 'stale', draft: {} }, [false, true, false]],
    ];
    for (const [detail, expected] of cases) assert.deepEqual([canSave(detail), canDiscard(detail), canPublish(detail)], expected);
  });

  it('says why a plan is not safe and lists every gate in the prompt', () => {
    const gates = [{ name: 'source_hashes', passed: true, detail: 'ok' }, { name: 'zero_players', passed: false, detail: '1 player online.' },
      { name: 'publisher', passed: false, detail: 'Publisher busy.' }];
    assert.equal(notSafeMessage({ safeToPublish: false, gates }), 'Not safe to publish: 1 player online. Publisher busy.');
    assert.equal(notSafeMessage({ safeToPublish: true, gates: [] }), 'Not safe to publish: ', 'no token is not safe');
    assert.equal(notSafeMessage({ safeToPublish: true, planToken: 't', gates: [] }), null);
    const prompt = publishPrompt({ ids: [2], changes: [{ changedFields: ['health', 'name'] }], gates });
    assert.match(prompt, /Changed fields: health, name/);
    assert.match(prompt, /source_hashes: pass\nzero_players: FAIL\npublisher: FAIL/);
    assert.match(prompt, /backed up/);
    assert.deepEqual(selectableIds({ items: [{ id: 9, status: 'staged' }, { id: 3, status: 'stale' }, { id: 2, status: 'staged' }] }), [2, 9]);
  });
});
