// The cache overview's rules: how counts read, which commits offer a revert,
// and how history pages join.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  countText, mergeHistory, revertPath, revertPrompt, sourceLine, whenText,
} from '../../../frontend/js/studio/cache-rules.js';

const entry = (overrides) => ({
  sha: 'a1', subject: 'Raise the price', files: ['items/4151.toml'], file_count: 1,
  files_truncated: false, revertable: true, ...overrides,
});

describe('cache overview rules', () => {
  it('reads counts as loading, failed, unreadable or a number', () => {
    const stats = { item_count: 12345, npc_count: -1, loc_count: 0 };
    assert.deepEqual([
      countText('loading', 'item_count'), countText(null, 'item_count'), countText(stats, 'npc_count'),
      countText(stats, 'loc_count'), countText(stats, 'item_count'), countText(stats, 'seq_count'),
    ], ['…', '?', '—', '0', '12,345', '?']);
    assert.equal(sourceLine({ name: 'VORN/Talvo live cache' }), 'VORN/Talvo live cache · APK + JAR');
  });

  it('offers a revert only for a revertable single-file edit', () => {
    const cases = [
      [entry({}), 'items/4151.toml'],
      [entry({ revertable: false }), null],
      [entry({ subject: 'initial: import' }), null],
      [entry({ files_truncated: true }), null],
      [entry({ files: ['a.toml', 'b.toml'], file_count: 2 }), null],
      [entry({ files: [] }), null],
      [entry({ files: null }), null],
      [null, null],
    ];
    for (const [commit, path] of cases) assert.equal(revertPath(commit), path, JSON.stringify(commit));
    assert.equal(revertPrompt('locs/1.toml'), 'Revert locs/1.toml to its state before this edit?');
  });

  it('adds only commits not shown yet, in page order', () => {
    const shown = [entry({ sha: 'a' }), entry({ sha: 'b' })];
    const merged = mergeHistory(shown, { entries: [entry({ sha: 'b' }), entry({ sha: 'c' }), entry({ sha: 'c' }), null] });
    assert.deepEqual(merged.map((e) => e.sha), ['a', 'b', 'c']);
    assert.deepEqual(mergeHistory(shown, { entries: null }).map((e) => e.sha), ['a', 'b']);
  });

  it('shows a readable time as date and minutes and anything else as it came', () => {
    assert.match(whenText('2026-01-03T10:00:00Z'), /^2026-01-0[34] \d\d:\d\d$/);
    assert.equal(whenText('yesterday'), 'yesterday');
    assert.equal(whenText(undefined), '');
  });
});
