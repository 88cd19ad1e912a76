import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { smartReplacement } from '../../../frontend/js/appearance/smart-punctuation.js';

// Types `text` one character at a time through the rule, as the input hook
// does with the caret at the end.
function typed(text) {
  let value = '';
  for (const character of text) {
    const replacement = smartReplacement(value, character);
    value += character;
    if (replacement) value = value.slice(0, value.length - replacement.remove) + replacement.insert;
  }
  return value;
}

describe('smart punctuation', () => {
  const cases = [
    ['"', '“'], ['a "b"', 'a “b”'], ["it's", 'it’s'], ["('x')", '(‘x’)'], ['["a"]', '[“a”]'], ['{"a"}', '{“a”}'],
    ['x"', 'x”'], ['\t"', '\t“'], ['wait...', 'wait…'], ['a--b', 'a—b'], ['->', '→'], ['<-', '←'], ['>=', '≥'],
    ['<=', '≤'], ['!=', '≠'], ['+-', '±'], ['a - > b', 'a - > b'], ['..', '..'], ['plain text', 'plain text'],
  ];
  for (const [input, expected] of cases) it(`typing ${JSON.stringify(input)} gives ${JSON.stringify(expected)}`, () => assert.equal(typed(input), expected));

  it('replaces the whole sequence before the caret', () => {
    assert.deepEqual(smartReplacement('a.', '.'), null);
    assert.deepEqual(smartReplacement('a..', '.'), { remove: 3, insert: '…' });
    assert.deepEqual(smartReplacement('-', '>'), { remove: 2, insert: '→' });
    assert.deepEqual(smartReplacement(' ', '"'), { remove: 1, insert: '“' });
  });
});
