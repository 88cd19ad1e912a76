// The object view's rules: names and field rows, the loc deploy's texts and
// verdicts, and which model import choices are sent.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  deployBlocker, deployOutcome, deployPrompt, fetchedText, fieldRows, gateLine, hasNextPage, importArguments,
  importOutcome, importProblem, modelSummary, objectName, pageText, saveStatus,
} from '../../../frontend/js/studio/object/object-rules.js';

describe('object rules', () => {
  it('names an object and lists only the fields that hold something, lists comma-separated', () => {
    assert.deepEqual([objectName({ fields: { name: 'Door' } }), objectName({ fields: { name: '' } }), objectName(null)],
      ['Door', '(unnamed)', '(unnamed)']);
    assert.deepEqual(fieldRows({
      id: 3, name: 'Door', modelIds: [13, 14], recolorOriginal: [], blank: '', none: null, solid: false, zero: 0,
      nested: {}, pairs: [{ a: 1 }], size: { x: 1 },
    }), [['id', '3'], ['name', 'Door'], ['modelIds', '13, 14'], ['solid', 'false'], ['zero', '0'],
      ['pairs', '{"a":1}'], ['size', '{"x":1}']]);
    assert.deepEqual([fieldRows(null), fieldRows([1]), fieldRows('x')], [[], [], []]);
    assert.deepEqual(modelSummary({ modelIds: [13, 'x', 14], recolorOriginal: [4], recolorTarget: null }),
      { modelIds: [13, 14], recolorOriginal: [4], recolorTarget: [] });
  });

  it('reads pages, saves and the fetch time', () => {
    assert.deepEqual([pageText(1, 200, 0), pageText(2, 200, 401), hasNextPage(2, 200, 401), hasNextPage(3, 200, 401),
      hasNextPage(1, 200, 200)], ['Page 1 of 1 · 0 object(s)', 'Page 2 of 3 · 401 object(s)', true, false, false]);
    assert.equal(saveStatus({ size: 42, sha256: '0123456789abcdef' }), 'Saved 42 bytes · 01234567');
    assert.deepEqual([fetchedText('2026-01-01T00:00:00Z'), fetchedText('')],
      ['Reference cache fetched 2026-01-01T00:00:00Z', 'Reference cache not fetched yet']);
  });

  it('stops a deploy that is not safe with the gate line and words each outcome', () => {
    const gates = { rebuild_faithful: true, archive_decodes: false, semantic_ok: true, manifest_matches_live: true };
    assert.equal(gateLine(gates), 'rebuild_faithful ✓ · archive_decodes ✗ · semantic_ok ✓ · manifest_matches_live ✓');
    assert.equal(deployBlocker({ safe_to_publish: false, gates }),
      'not safe to publish (rebuild_faithful ✓ · archive_decodes ✗ · semantic_ok ✓ · manifest_matches_live ✓)');
    assert.equal(deployBlocker({ safe_to_publish: true, gates }), null);
    assert.equal(deployBlocker(null), 'not safe to publish (rebuild_faithful ✗ · archive_decodes ✗ · semantic_ok ✗ · manifest_matches_live ✗)');
    assert.deepEqual([deployPrompt('Door', 3, 0), deployPrompt('Door', 3, 2)], [
      'Publish object Door (#3) to the live cache? no change vs live.',
      'Publish object Door (#3) to the live cache? 2 pending edit(s).']);
    assert.deepEqual([
      deployOutcome({ published: true, elapsed_ms: 12 }, 3),
      deployOutcome({ published: false, refused: true }, 3),
      deployOutcome({ published: false, refused: false, error: 'disk full' }, 3),
    ], ['Published object 3 in 12 ms.', 'server refused: a safety gate failed', 'publish did not complete: disk full']);
  });

  it('sends only the model import choices the launcher accepts', () => {
    const cases = [
      [[101, 502, 'new', ''], { args: [101, 502, 'new', -1] }],
      [[101, 502, 'new', '12'], { args: [101, 502, 'new', -1] }],
      [[101, 502, 'replace', ' 12 '], { args: [101, 502, 'replace', 12] }],
      [[101, 502, 'replace', '131069'], { args: [101, 502, 'replace', 131069] }],
      [[101, 502, 'replace', '131070'], { error: 'invalid replacement model id' }],
      [[101, 502, 'replace', '-1'], { error: 'invalid replacement model id' }],
      [[101, 502, 'replace', ''], { error: 'invalid replacement model id' }],
      [[101, 131070, 'new', ''], { error: 'invalid model import selection' }],
      [[null, 502, 'new', ''], { error: 'invalid model import selection' }],
      [[101, 502, 'Replace', '12'], { error: 'invalid model import selection' }],
    ];
    for (const [args, expected] of cases) assert.deepEqual(importArguments(...args), expected, JSON.stringify(args));
    assert.deepEqual([importProblem({ safe_to_publish: true, plan_token: 'p' }), importProblem({ safe_to_publish: true }),
      importProblem({ safe_to_publish: false, plan_token: 'p' })], [null, 'Import validation did not pass.',
      'Import validation did not pass.']);
    assert.deepEqual([importOutcome({ published: true, target_model_id: 15 }), importOutcome({})],
      ['Imported as model 15.', 'The import did not complete.']);
  });
});
