// The log viewer's pure rules: parsing a log line, levels and filters, the
// panes' line lists fed by deltas, titles, crash-file labels and the export
// format. No DOM here, so node --test checks them all.

// A pane keeps at most this many lines; beyond it the oldest are dropped, so
// a flood can never grow the page without end.
export const MAX_PANE_LINES = 50000;
export const LAUNCHER_SOURCE = 'launcher.log';

const LEVEL_RANKS = Object.freeze({
  DEBUG: 1, FINE: 1, FINER: 1, FINEST: 1,
  INFO: 2, CONFIG: 2,
  WARN: 3, WARNING: 3,
  ERROR: 4, SEVERE: 4, FATAL: 4,
});

export function levelRank(level) {
  return LEVEL_RANKS[level] ?? 2;
}

export function levelClass(level) {
  switch (levelRank(level)) {
    case 4: return 'log-lvl-error';
    case 3: return 'log-lvl-warn';
    case 1: return 'log-lvl-dbg';
    default: return 'log-lvl-info';
  }
}

const LEVEL_WORD = /\b(FATAL|SEVERE|ERROR|WARNING|WARN|DEBUG|FINEST|FINER|FINE|CONFIG|INFO)\b/i;
const ERROR_HINT = /exception|throwable|failed|crash/i;
const BRACKETED = /^\[([^\]]{1,80})\](.*)$/s;
const TIME_OR_DATE = /^(?:\d{2}:\d{2}:\d{2}|\d{4}-\d{2}-\d{2})/;
const TIMESTAMP = /\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?Z?/;

export function parseLine(text, source) {
  const src = source || 'client';
  const word = LEVEL_WORD.exec(text);
  const level = word ? word[1].toUpperCase() : (ERROR_HINT.test(text) ? 'ERROR' : 'INFO');
  let logger = src;
  let msg = text;
  const bracket = BRACKETED.exec(text);
  if (bracket && !TIME_OR_DATE.test(bracket[1])) {
    logger = bracket[1];
    msg = bracket[2].trim() || text;
  }
  const stamp = TIMESTAMP.exec(text);
  return { level, logger, msg, ts: stamp ? stamp[0] : '', src };
}

// The text filter: a case-insensitive regular expression, or the literal
// text when it is not a valid one; null for an empty input.
export function makeTextFilter(input) {
  const text = String(input ?? '').trim();
  if (text === '') return null;
  try {
    return new RegExp(text, 'i');
  } catch {
    return new RegExp(text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&'), 'i');
  }
}

export function passesFilter(line, minLevel, textFilter) {
  if (minLevel && levelRank(line.level) < minLevel) return false;
  if (textFilter) {
    textFilter.lastIndex = 0;
    if (!textFilter.test(`${line.logger} ${line.msg}`)) return false;
  }
  return true;
}

export function filterActive(view) {
  return Boolean(view.minLevel) || view.textFilter !== null;
}

// A pane keeps the incomplete last line of each source apart (`partials`,
// by cursor key), so in the combined pane a half line of the client never
// joins the launcher's next content.
export function newPane(title) {
  return {
    lines: [], filtered: null, partials: {}, cursors: {}, pinned: true, scrollTop: 0,
    crashLoaded: '', title, error: '', dropped: 0,
  };
}

function capLines(pane) {
  const excess = pane.lines.length - MAX_PANE_LINES;
  if (excess <= 0) return;
  pane.lines.splice(0, excess);
  pane.dropped += excess;
  // The filtered cache holds the same objects; rebuilding it is cheaper than
  // finding the dropped ones.
  pane.filtered = null;
}

// Adds `content` to the pane: the source's partial line in front, the
// incomplete end kept back, empty lines skipped. Nothing while paused.
export function appendContent(view, pane, content, source, partialKey = 'main') {
  if (view.paused || !content) return;
  const text = (pane.partials[partialKey] ?? '') + content;
  const lastBreak = Math.max(text.lastIndexOf('\n'), text.lastIndexOf('\r'));
  pane.partials[partialKey] = text.slice(lastBreak + 1);
  if (lastBreak < 0) return;
  const active = filterActive(view);
  for (const raw of text.slice(0, lastBreak).split(/[\r\n]/)) {
    if (raw === '') continue;
    const line = parseLine(raw, source);
    pane.lines.push(line);
    if (active && pane.filtered && passesFilter(line, view.minLevel, view.textFilter)) pane.filtered.push(line);
  }
  capLines(pane);
}

// The lines to show, the filtered cache built when a filter is on.
export function visibleLines(view, pane) {
  if (!filterActive(view)) return pane.lines;
  if (!pane.filtered) pane.filtered = pane.lines.filter((line) => passesFilter(line, view.minLevel, view.textFilter));
  return pane.filtered;
}

export function clearPane(pane) {
  pane.lines = [];
  pane.filtered = null;
  pane.partials = {};
  for (const cursor of Object.values(pane.cursors)) cursor.skipNext = true;
}

export function cursorOf(pane, key) {
  if (!pane.cursors[key]) pane.cursors[key] = { path: '', offset: 0, skipNext: false };
  return pane.cursors[key];
}

// Applies one delta answer to a cursor and the pane; `reset` says what a
// full reset removes. Returns false when the answer had no file.
export function applyDelta(view, pane, cursor, snapshot, { source, reset, pathKey = 'path', partialKey = 'main' }) {
  if (!snapshot || !snapshot[pathKey]) return false;
  // A poll that started before Pause may answer after it: the whole answer
  // is left alone, cursor included, so the first poll after Resume reads
  // those bytes again instead of losing them.
  if (view.paused) return true;
  if (snapshot.full_reset) {
    reset();
    delete pane.partials[partialKey];
  }
  cursor.path = snapshot[pathKey];
  cursor.offset = snapshot.to_offset;
  if (cursor.skipNext) {
    cursor.skipNext = false;
  } else {
    appendContent(view, pane, snapshot.content, source, partialKey);
  }
  return true;
}

export function removeLines(pane, keep) {
  pane.lines = pane.lines.filter(keep);
  pane.filtered = null;
}

function sizeOnDisk(bytes) {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${Math.floor(bytes / 1024)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export function snapshotTitle(snapshot, where = 'on disk') {
  const label = snapshot.label || snapshot.source || 'log';
  return `${label} · ${sizeOnDisk(snapshot.size ?? 0)} ${where}`;
}

export function copiedSize(bytes) {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

const KIND_LABELS = Object.freeze({ replay: 'replay', session_previous: 'session-prev', hs_err: 'hs_err' });

function shortTime(text) {
  return String(text ?? '').slice(0, 19).replace('T', ' ');
}

export function crashEntryLabel(entry) {
  let label = `${entry.name} [${KIND_LABELS[entry.kind] ?? 'hs_err'}]`;
  if (entry.pid) label += ` · pid ${entry.pid}`;
  if (entry.size) label += ` · ${Math.max(1, Math.round(entry.size / 1024))} KB`;
  return `${label} · ${shortTime(entry.modified_at)}`;
}

export function crashTitle(content) {
  return `${content.name}${content.truncated ? ' (truncated to 1 MB)' : ''} · ${shortTime(content.modified_at)}`;
}

export function crashBadgeCount(list) {
  return list.filter((entry) => entry.kind === 'hs_err' || entry.kind === 'replay').length;
}

export function contentLines(content, source) {
  return String(content ?? '').split(/[\r\n]/).filter((raw) => raw !== '').map((raw) => parseLine(raw, source));
}

// "[hh:mm:ss]" from the time stamp, or nothing.
export function clockOf(line) {
  if (!line.ts) return '';
  return `[${line.ts.slice(11, 19).replace('T', ' ')}]`;
}

export function exportText(lines) {
  return lines.map((line) => {
    const clock = clockOf(line) || ' '.repeat(9);
    return `${clock} ${(line.level || 'INFO').padEnd(5)} ${line.logger} — ${line.msg}`;
  }).join('\n') + (lines.length ? '\n' : '');
}

export function statusText(view, pane, shown, total, kind, format = (n) => n.toLocaleString()) {
  if (pane.error) return `Unavailable · ${pane.error}`;
  const state = kind === 'crash' ? 'Loaded · ' : (view.paused ? 'Paused · ' : 'Streaming · ');
  if (filterActive(view)) return `${state}${format(shown)} of ${format(total)} lines (filtered)`;
  return `${state}${format(total)} lines`;
}
