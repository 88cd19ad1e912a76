// The drop and placement editors' rules: the editable copies with their
// defaults, new rules, rates, gates, the local number check and staging.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  canPublish, editableTable, gateLabel, itemIconUrl, newRule, publishedRevision, rateText, revisionBadge,
} from '../../../frontend/js/studio/drop-rules.js';
import {
  LOCAL_ISSUE, deleteArgs, descriptionOf, editablePlacement, liveNpcName, localIssue, placementToEdit, stageArgs,
} from '../../../frontend/js/studio/placement-rules.js';

describe('drop editor rules', () => {
  it('edits a copy with the defaults and without the display-only keys', () => {
    const table = { owner_id: 7, rules: [{ roll_type: 'weighted', item_id: 4151, item_name: 'Whip', effective_chance: 0.1, weight: 3 },
      { roll_type: 'script', behavior: 'halt', enabled: false, item_id: null }] };
    const copy = editableTable(table);
    assert.deepEqual(copy, { owner_id: 7, npc_name_snapshot: '', weighted_roll_max: 1300, rules: [
      { roll_type: 'weighted', item_id: 4151, weight: 3, roll_stage: 40, minimum_amount: 1, chance_denominator: 1, enabled: true },
      { roll_type: 'script', behavior: 'halt', enabled: false, item_id: null, roll_stage: 40, minimum_amount: 1, chance_denominator: 1 },
    ] });
    assert.equal(table.rules[0].item_name, 'Whip', 'the reply is left as it was');
  });

  it('starts new rules by roll type', () => {
    assert.deepEqual(['weighted', 'independent', 'script'].map((type) => {
      const r = newRule(type);
      return [r.roll_stage, r.item_id, r.weight, r.chance_numerator, r.chance_denominator, r.condition_key, r.enabled];
    }), [[40, 995, 1, 0, 1, 'none', true], [20, 995, 0, 1, 1, 'none', true], [50, 995, 0, 1, 1, 'none', true]]);
  });

  it('reads each rule rate', () => {
    const cases = [
      [{ enabled: false, roll_type: 'weighted', weight: 5 }, 'disabled'],
      [{ roll_type: 'weighted', weight: 5 }, 'weight 5'],
      [{ roll_type: 'independent', legacy_inverted: true, chance_numerator: 996, chance_denominator: 1 }, 'legacy threshold 996/1000'],
      [{ roll_type: 'independent', chance_numerator: 2, chance_denominator: 2 }, 'always'],
      [{ roll_type: 'script', chance_numerator: 1, chance_denominator: 128 }, '1 / 128'],
    ];
    for (const [rule, text] of cases) assert.equal(rateText(rule), text, JSON.stringify(rule));
  });

  it('publishes only a safe plan whose every gate passed', () => {
    const gate = (passed) => ({ name: 'rules_valid', passed });
    assert.deepEqual([
      canPublish({ safe_to_publish: true, gates: [gate(true)] }), canPublish({ safe_to_publish: true, gates: [gate(false)] }),
      canPublish({ safe_to_publish: false, gates: [] }), canPublish(null),
    ], [true, false, false, false]);
    assert.equal(gateLabel('revision_is_current'), 'revision is current');
    assert.deepEqual([revisionBadge('0123456789abcdef'), revisionBadge(''), revisionBadge('0123456789ab', 10)],
      ['0123456789ab', 'Catalog unavailable', '0123456789']);
    assert.deepEqual([itemIconUrl(995, 'v 1&2'), itemIconUrl(995, '')], ['/_talvo/item-icons/995.png?v=v%201%262',
      '/_talvo/item-icons/995.png']);
    assert.deepEqual([publishedRevision({ source_revision: 'new' }, { candidate_revision: 'c' }),
      publishedRevision({}, { candidate_revision: 'c' })], ['new', 'c']);
  });
});

describe('placement editor rules', () => {
  it('fills the defaults and edits a staged update before the live placement', () => {
    assert.deepEqual(editablePlacement({ npc_id: 3 }), { npc_id: 3, x: 3200, y: 3200, plane: 0, walk_type: 2,
      bounds_enabled: false, min_x: 3200, max_x: 3200, min_y: 3200, max_y: 3200, description: '' });
    const live = { npc_id: 1, x: 10, y: 20 };
    assert.equal(placementToEdit({ placement: live, draft: { operation: 'update', placement: { ...live, x: 11 } } }).x, 11);
    assert.equal(placementToEdit({ placement: live, draft: { operation: 'delete', placement: null } }).x, 10);
    assert.equal(placementToEdit({ placement: live, draft: null }).min_x, 10);
  });

  it('checks the number fields locally', () => {
    const cases = [
      [{ x: '3200', y: '1', plane: '3', walk_type: '-8' }, null],
      [{ x: '16384' }, LOCAL_ISSUE], [{ plane: '4' }, LOCAL_ISSUE], [{ walk_type: '-9' }, LOCAL_ISSUE],
      [{ npc_id: '1.5' }, LOCAL_ISSUE], [{ y: '' }, LOCAL_ISSUE], [{ x: '1e3' }, LOCAL_ISSUE],
    ];
    for (const [fields, want] of cases) assert.equal(localIssue(fields), want, JSON.stringify(fields));
  });

  it('needs a live NPC identity and names the description from it', () => {
    assert.equal(liveNpcName({ kind: 'npc', liveDefinition: { name: 'Hill_Giant' } }), 'Hill_Giant');
    assert.equal(liveNpcName({ kind: 'npc', liveDefinition: { name: ' ' } }), null);
    assert.equal(liveNpcName({ kind: 'item', liveDefinition: { name: 'Coins' } }), null);
    assert.equal(liveNpcName({ kind: 'npc', liveDefinition: null }), null);
    assert.equal(descriptionOf('Hill_Giant'), 'Hill Giant');
    assert.equal(descriptionOf('a'.repeat(130)).length, 120);
  });

  it('stages a create, an update with its draft, and a deletion without a placement', () => {
    const p = editablePlacement({});
    assert.deepEqual(stageArgs({ key: '', placement: p, sourceRevision: 'r' }), ['create', '', p, 'r', '', 0]);
    assert.deepEqual(stageArgs({ key: 'p-1', placement: p, sourceRevision: 'r', draft: { id: 'd-1', revision: 2 } }),
      ['update', 'p-1', p, 'r', 'd-1', 2]);
    assert.deepEqual(deleteArgs({ key: 'p-1', sourceRevision: 'r' }), ['delete', 'p-1', null, 'r', '', 0]);
  });
});
