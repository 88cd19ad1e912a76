// The cache overview's rules, without a DOM: how a count reads, which history
// entries may be reverted, how pages of history join, and the texts shown.

// The six counts in the order the overview shows them.
export const COUNTS = Object.freeze([
  ['item_count', 'Items'], ['npc_count', 'NPCs'], ['loc_count', 'Objects'],
  ['seq_count', 'Sequences'], ['sprite_count', 'Sprite groups'], ['interface_count', 'Interfaces'],
]);

// "…" while loading, "?" when the call failed, "—" for a count the services
// could not read (below 0), else the number with grouping.
export function countText(stats, key) {
  if (stats === 'loading') return '…';
  if (stats === null || typeof stats !== 'object' || typeof stats[key] !== 'number') return '?';
  const value = stats[key];
  return value < 0 ? '—' : value.toLocaleString('en-US');
}

export function sourceLine(source) {
  return `${source?.name ?? ''} · APK + JAR`;
}

// Only a revertable commit that isn't the initial import and touches exactly
// one listed file (the whole list) can be reverted, and only that file.
export function revertPath(entry) {
  if (!entry || entry.revertable !== true || entry.files_truncated === true) return null;
  if (typeof entry.subject === 'string' && entry.subject.startsWith('initial:')) return null;
  const files = Array.isArray(entry.files) ? entry.files : [];
  return files.length === 1 ? files[0] : null;
}

export function revertPrompt(path) {
  return `Revert ${path} to its state before this edit?`;
}

// `shown` followed by the entries of `page` not shown yet (same sha).
export function mergeHistory(shown, page) {
  const seen = new Set(shown.map((entry) => entry.sha));
  const added = (Array.isArray(page?.entries) ? page.entries : []).filter((entry) => {
    if (!entry || seen.has(entry.sha)) return false;
    seen.add(entry.sha);
    return true;
  });
  return [...shown, ...added];
}

// "2026-01-03 10:00" for a time the page can read, the text itself otherwise.
export function whenText(when) {
  const time = new Date(when);
  if (typeof when !== 'string' || Number.isNaN(time.getTime())) return String(when ?? '');
  const pad = (n) => String(n).padStart(2, '0');
  return `${time.getFullYear()}-${pad(time.getMonth() + 1)}-${pad(time.getDate())} ${pad(time.getHours())}:${pad(time.getMinutes())}`;
}
