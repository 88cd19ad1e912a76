import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  MAX_PANE_LINES, appendContent, applyDelta, clearPane, crashBadgeCount, crashEntryLabel, crashTitle, cursorOf,
  exportText, levelClass, levelRank, makeTextFilter, newPane, parseLine, passesFilter, snapshotTitle, statusText,
  visibleLines,
} from '../../../frontend/js/logs/log-rules.js';

const freshView = () => ({ paused: false, minLevel: 0, textFilter: null });

describe('parsing a log line', () => {
  it('finds level, logger, message and time stamp', () => {
    const cases = [
      ['[net] WARN connection lost', { level: 'WARN', logger: 'net', msg: 'WARN connection lost', ts: '' }],
      ['[12:00:01] started', { level: 'INFO', logger: 'client', msg: '[12:00:01] started', ts: '' }],
      ['[2026-12-16] started', { level: 'INFO', logger: 'client', msg: '[2026-12-16] started', ts: '' }],
      ['2026-12-16T10:20:30.123Z [standin] info record 1',
        { level: 'INFO', logger: 'client', msg: '2026-12-16T10:20:30.123Z [standin] info record 1', ts: '2026-12-16T10:20:30.123Z' }],
      ['java.lang.NullPointerException at x', { level: 'ERROR', logger: 'client', msg: 'java.lang.NullPointerException at x', ts: '' }],
      ['the warning about WARNINGS', { level: 'WARNING', logger: 'client', msg: 'the warning about WARNINGS', ts: '' }],
      ['[render]', { level: 'INFO', logger: 'render', msg: '[render]', ts: '' }],
      [`[${'x'.repeat(81)}] long`, { level: 'INFO', logger: 'client', msg: `[${'x'.repeat(81)}] long`, ts: '' }],
    ];
    for (const [text, expected] of cases) {
      assert.deepEqual(parseLine(text), { ...expected, src: 'client' }, text);
    }
    assert.equal(parseLine('x', 'launcher.log').src, 'launcher.log');
    assert.equal(parseLine('x', 'launcher.log').logger, 'launcher.log');
  });

  it('ranks and colours levels', () => {
    assert.deepEqual(['FINEST', 'CONFIG', 'WARNING', 'SEVERE', 'ODD'].map(levelRank), [1, 2, 3, 4, 2]);
    assert.deepEqual(['FATAL', 'WARN', 'FINE', 'INFO', 'ODD'].map(levelClass),
      ['log-lvl-error', 'log-lvl-warn', 'log-lvl-dbg', 'log-lvl-info', 'log-lvl-info']);
  });
});

describe('filters', () => {
  it('uses a regular expression, or the literal text when it is not one', () => {
    const line = parseLine('[net] value [x] ERROR broke');
    assert.equal(makeTextFilter('  '), null);
    assert.equal(passesFilter(line, 0, makeTextFilter('val.e')), true);
    assert.equal(passesFilter(parseLine('nothing here'), 0, makeTextFilter('[')), false);
    assert.equal(passesFilter(line, 0, makeTextFilter('[')), true, 'an invalid expression is literal text');
    assert.equal(passesFilter(line, 0, makeTextFilter('NET')), true, 'case does not matter');
    assert.equal(passesFilter(line, 4, null), true);
    assert.equal(passesFilter(parseLine('plain info'), 3, null), false);
  });
});

describe('a pane fed by deltas', () => {
  it('shows a line only once its end arrived, across sources and resets', () => {
    const view = freshView();
    const pane = newPane('t');
    appendContent(view, pane, 'first line\nsecond ha', 'client');
    assert.deepEqual(pane.lines.map((l) => l.msg), ['first line']);
    appendContent(view, pane, 'lf\r\n\nthird', 'client');
    assert.deepEqual(pane.lines.map((l) => l.msg), ['first line', 'second half']);
    assert.equal(pane.partials.main, 'third');
    appendContent(view, pane, 'other source\n', 'launcher.log', 'launcher');
    assert.equal(pane.lines.at(-1).msg, 'other source', 'a partial line of one source never joins another');
    pane.lines.pop();
    view.paused = true;
    appendContent(view, pane, ' more\n', 'client');
    assert.equal(pane.lines.length, 2, 'nothing while paused');
  });

  it('drops the next delta after Clear and shows the later ones', () => {
    const view = freshView();
    const pane = newPane('t');
    const cursor = cursorOf(pane, 'file');
    applyDelta(view, pane, cursor, { path: '/l', content: 'a\n', to_offset: 2, full_reset: true }, { source: 's', reset: () => {} });
    clearPane(pane);
    assert.deepEqual(pane.lines, []);
    applyDelta(view, pane, cursor, { path: '/l', content: 'b\n', to_offset: 4 }, { source: 's', reset: () => {} });
    assert.deepEqual(pane.lines, []);
    assert.equal(cursor.offset, 4);
    applyDelta(view, pane, cursor, { path: '/l', content: 'c\n', to_offset: 6 }, { source: 's', reset: () => {} });
    assert.deepEqual(pane.lines.map((l) => l.msg), ['c']);
    assert.equal(applyDelta(view, pane, cursor, { path: '' }, { source: 's', reset: () => {} }), false);
  });

  it('loses no line of an answer that arrives after Pause: Resume reads it again', () => {
    const view = freshView();
    const pane = newPane('t');
    const cursor = cursorOf(pane, 'file');
    const options = { source: 's', reset: () => {} };
    applyDelta(view, pane, cursor, { path: '/l', content: 'a\n', to_offset: 2, full_reset: true }, options);
    // A poll that started before Pause answers after it.
    view.paused = true;
    assert.equal(applyDelta(view, pane, cursor, { path: '/l', content: 'b\n', to_offset: 4 }, options), true);
    assert.deepEqual(pane.lines.map((l) => l.msg), ['a']);
    assert.equal(cursor.offset, 2, 'the cursor stays where the shown lines end');
    view.paused = false;
    applyDelta(view, pane, cursor, { path: '/l', content: 'b\nc\n', to_offset: 6 }, options);
    assert.deepEqual(pane.lines.map((l) => l.msg), ['a', 'b', 'c']);
  });

  it('keeps at most its cap, dropping the oldest lines, and keeps the filtered list in step', () => {
    const view = { ...freshView(), minLevel: 3 };
    const pane = newPane('t');
    const many = Array.from({ length: MAX_PANE_LINES + 10 }, (_, i) => `${i % 2 ? 'WARN' : 'INFO'} n${i}`).join('\n');
    appendContent(view, pane, `${many}\n`, 'client');
    assert.equal(pane.lines.length, MAX_PANE_LINES);
    assert.equal(pane.lines[0].msg, 'INFO n10');
    assert.equal(visibleLines(view, pane).length, MAX_PANE_LINES / 2);
    appendContent(view, pane, 'WARN tail\nINFO quiet\n', 'client');
    assert.equal(visibleLines(view, pane).at(-1).msg, 'WARN tail');
    assert.equal(pane.lines.length, MAX_PANE_LINES);
  });
});

describe('texts', () => {
  it('titles, crash entries, badge, status and export', () => {
    assert.equal(snapshotTitle({ source: 'session-latest.txt', size: 512 }), 'session-latest.txt · 512 B on disk');
    assert.equal(snapshotTitle({ size: 2048 }), 'log · 2 KB on disk');
    assert.equal(snapshotTitle({ label: 'Game server', size: 3 * 1048576 }, 'on server'), 'Game server · 3.0 MB on server');
    const hsErr = { name: 'hs_err_pid7.log', kind: 'hs_err', pid: 7, size: 100, modified_at: '2026-12-16T10:20:30.5Z' };
    const previous = { name: 'session-previous.txt', kind: 'session_previous', pid: 0, size: 0, modified_at: '2026-12-16T09:00:00Z' };
    assert.equal(crashEntryLabel(hsErr), 'hs_err_pid7.log [hs_err] · pid 7 · 1 KB · 2026-12-16 10:20:30');
    assert.equal(crashEntryLabel(previous), 'session-previous.txt [session-prev] · 2026-12-16 09:00:00');
    assert.equal(crashTitle({ ...hsErr, truncated: true }), 'hs_err_pid7.log (truncated to 1 MB) · 2026-12-16 10:20:30');
    assert.equal(crashBadgeCount([previous]), 0);
    assert.equal(crashBadgeCount([previous, hsErr, { kind: 'replay' }]), 2);
    const pane = newPane('t');
    assert.equal(statusText({ paused: false, minLevel: 0, textFilter: null }, pane, 3, 3, 'client', String), 'Streaming · 3 lines');
    assert.equal(statusText({ paused: true, minLevel: 2, textFilter: null }, pane, 1, 3, 'client', String), 'Paused · 1 of 3 lines (filtered)');
    assert.equal(statusText({ paused: false, minLevel: 0, textFilter: null }, { error: 'gone' }, 0, 0, 'client'), 'Unavailable · gone');
    assert.equal(exportText([parseLine('2026-12-16T10:20:30Z [net] WARN x'), parseLine('plain')]),
      '[10:20:30] WARN  client — 2026-12-16T10:20:30Z [net] WARN x\n          INFO  client — plain\n');
  });
});
