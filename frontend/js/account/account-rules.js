// What the account view shows, worked out from the services' records: the
// session rows with their titles and times, and the local password checks.

const MINUTE_S = 60;
const HOUR_S = 60 * MINUTE_S;
const DAY_S = 24 * HOUR_S;
export const MIN_PASSWORD_LENGTH = 12;

function plural(count, unit) {
  return `${count} ${unit}${count === 1 ? '' : 's'} ago`;
}

function timeOf(text) {
  if (typeof text !== 'string' || text === '') return NaN;
  return Date.parse(text);
}

// "active now" under a minute, then whole minutes, hours and days.
export function relativeTime(text, now = Date.now()) {
  const at = timeOf(text);
  if (Number.isNaN(at)) return 'unknown time';
  const seconds = Math.max(0, Math.floor((now - at) / 1000));
  if (seconds < MINUTE_S) return 'active now';
  if (seconds < HOUR_S) return plural(Math.floor(seconds / MINUTE_S), 'minute');
  if (seconds < DAY_S) return plural(Math.floor(seconds / HOUR_S), 'hour');
  return plural(Math.floor(seconds / DAY_S), 'day');
}

// Year-month-day of a service time stamp, or "—".
export function dayOf(text) {
  const at = timeOf(text);
  return Number.isNaN(at) ? '—' : new Date(at).toISOString().slice(0, 10);
}

function launcherTitle(session) {
  if (session.current) return 'This launcher';
  const name = String(session.name || '');
  if (name.startsWith('launcher-pair-')) return 'Talvo launcher · Browser sign-in';
  if (name.startsWith('launcher-refresh-')) return 'Talvo launcher · Refreshed sign-in';
  return 'Talvo launcher · Password sign-in';
}

function launcherRow(session, now) {
  const details = [];
  if (session.ip_address) details.push(session.ip_address);
  if (session.current) details.push('active now');
  else if (session.last_used_at) details.push(`Last used ${relativeTime(session.last_used_at, now)}`);
  else details.push(`Created ${relativeTime(session.created_at, now)}`);
  const expires = timeOf(session.expires_at);
  if (!Number.isNaN(expires)) details.push(`Expires ${new Date(expires).toLocaleDateString()}`);
  return {
    kind: 'launcher',
    handle: String(session.handle || ''),
    current: session.current === true,
    title: launcherTitle(session),
    details: details.join(' · '),
    lastActive: timeOf(session.last_used_at || session.created_at),
  };
}

function browserRow(session, now) {
  const details = [];
  if (session.ip_address) details.push(session.ip_address);
  details.push(`Last active ${relativeTime(session.last_active_at, now)}`);
  return {
    kind: 'browser',
    handle: String(session.handle || ''),
    current: false,
    title: `Web dashboard · ${session.browser || 'Unknown browser'} · ${session.platform || 'Unknown OS'}`,
    details: details.join(' · '),
    lastActive: timeOf(session.last_active_at),
  };
}

// One row per session: this launcher's first, then the most recently active.
export function sessionRows(sessions, now = Date.now()) {
  const launcher = Array.isArray(sessions?.launcher_sessions) ? sessions.launcher_sessions : [];
  const browser = Array.isArray(sessions?.browser_sessions) ? sessions.browser_sessions : [];
  const rows = [...launcher.map((s) => launcherRow(s, now)), ...browser.map((s) => browserRow(s, now))];
  const recency = (row) => (Number.isNaN(row.lastActive) ? -Infinity : row.lastActive);
  return rows.sort((a, b) => Number(b.current) - Number(a.current) || recency(b) - recency(a));
}

// The page's own check of a new password, or '' when it may be sent.
export function newPasswordProblem(password, confirmation) {
  if (password !== confirmation) return 'New passwords do not match.';
  if (password.length < MIN_PASSWORD_LENGTH) return `New password must be at least ${MIN_PASSWORD_LENGTH} characters.`;
  return '';
}

// A rejected call's message; '' when it has none, so the caller's own
// wording shows instead.
export function errorText(error) {
  if (error !== null && typeof error === 'object' && 'message' in error) return String(error.message || '');
  return String(error ?? '');
}

// The services' QR code as an image address. The SVG never becomes part of
// the page: as an image it cannot run script or reach the bound methods.
export function svgImageSource(svg) {
  const bytes = new TextEncoder().encode(svg);
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return `data:image/svg+xml;base64,${btoa(binary)}`;
}
