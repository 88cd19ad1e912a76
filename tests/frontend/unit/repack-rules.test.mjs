import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  BUILD_FAILED, NO_RAW_IMPORT, SAVE_CANCELED, canSave, importProgressText, importResultText, isActive, jobLine,
  progressPercent, rawImportLine, saveResultText,
} from '../../../frontend/js/studio/repack-rules.js';

describe('repack panel rules', () => {
  it('describes the raw imports in MiB with one decimal, or the published sprites when there are none', () => {
    const cases = [[null, NO_RAW_IMPORT], [{ files: 0, bytes: 5 }, NO_RAW_IMPORT],
      [{ files: 1, bytes: 52429 }, '1 imported raw sprite file · 0.1 MiB'],
      [{ files: 1200, bytes: 1572864 }, '1,200 imported raw sprite files · 1.5 MiB']];
    for (const [raw, line] of cases) assert.equal(rawImportLine(raw), line);
  });

  it('runs, saves and words a build by its status', () => {
    const cases = [
      [{ status: 'queued', phase: 'Waiting', done: 0, total: 4 }, true, false, 'Waiting · 0 / 4', 0],
      [{ status: 'running', phase: 'Indexing', done: 3, total: 4 }, true, false, 'Indexing · 3 / 4', 75],
      [{ status: 'complete', verified: 'true', bytes: 0 }, false, false, null, null],
      [{ status: 'complete', verified: true, bytes: 1048576, numeric_files: 1, named_files: 2, groups: 3 }, false, true,
        'Build complete: 1 numeric files, 2 named files, 3 groups, 1.0 MiB. Save the build to download it.', null],
      [{ status: 'failed', error: 'bad frame' }, false, false, 'bad frame', null],
      [{ status: 'failed' }, false, false, BUILD_FAILED, null],
    ];
    for (const [job, active, save, line, percent] of cases) {
      assert.equal(isActive(job), active, JSON.stringify(job));
      assert.equal(canSave(job), save, JSON.stringify(job));
      if (line !== null) assert.equal(jobLine(job), line);
      if (active) assert.equal(progressPercent(job), percent);
    }
    assert.equal(progressPercent({ done: 1, total: 0 }), null);
    assert.equal(jobLine(null), 'No cache build yet.');
  });

  it('reports import progress, its result and the save', () => {
    assert.equal(importProgressText({ done: 3, total: 501 }), 'Importing raw sprites · 3 / 501');
    assert.equal(importResultText({ files: 4, ignored: 0 }), 'Imported 4 raw sprite files.');
    assert.equal(importResultText({ files: 1, ignored: 2 }), 'Imported 1 raw sprite file. Skipped 2 other files.');
    assert.equal(saveResultText('/tmp/a.zip'), 'Full cache build saved: /tmp/a.zip');
    assert.equal(saveResultText(''), SAVE_CANCELED);
  });
});
