// Progress bars: the updating pane's "update:progress" and the home view's
// "loader:progress" rows.

export function clampPercent(pct) {
  const value = Number(pct);
  if (!Number.isFinite(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

function bar(pct) {
  const value = clampPercent(pct);
  return { width: `${value}%`, percent: `${Math.round(value)}%` };
}

export function updateProgressView({ title = '', detail = '', pct = 0 } = {}) {
  return { title, detail, ...bar(pct) };
}

// A "loader:progress" payload as its row shows it.
export function loaderRowView({ title = '', detail = '', pct = 0, done = false, err = '' } = {}) {
  const text = err ? `Error — ${err}` : detail || title;
  return { text, done: Boolean(done), failed: Boolean(err), ...bar(pct) };
}
