// The admin view's texts, without the DOM: the counters of the back office,
// the server's state and uptime, and the freshness label.

// "1 ban", "0 bans", "2 bans": the plural unless the number is exactly 1.
export function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

// Absent or non-numeric counters count as 0.
function number(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function versionText(value) {
  return typeof value === 'string' && value !== '' ? value : null;
}

// The four counter cards from an AdminStats record; `versions` is null when
// the services name none of the three versions.
export function adminCounters(stats) {
  const versions = stats?.versions && typeof stats.versions === 'object' ? stats.versions : {};
  const parts = ['client', 'android', 'launcher_next'].map((key) => versionText(versions[key]));
  return {
    versions: parts.some((part) => part !== null) ? parts.map((part) => `v${part ?? '?'}`).join(' · ') : null,
    appeals: plural(number(stats?.open_appeals), 'open appeal'),
    appealsCaption: `${plural(number(stats?.active_bans), 'active ban')} · login failures, fingerprints.`,
    logs: `${number(stats?.client_logs_today)} today`,
    logsCaption: `${plural(number(stats?.diagnostic_bundles), 'support bundle')} this week.`,
    permissions: `${number(stats?.permissions_count)} perms · ${number(stats?.roles_count)} roles`,
  };
}

// "2d 5h" from a day, "3h 7m" from an hour, else "12m"; "—" when absent or
// not positive.
export function uptimeText(seconds) {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds <= 0) return '—';
  const minutes = Math.floor(seconds / 60);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  if (days >= 1) return `${days}d ${hours % 24}h`;
  if (hours >= 1) return `${hours}h ${minutes % 60}m`;
  return `${minutes}m`;
}

// The state card from a ServerState, or from a failed call (state null).
export function serverStateView(state) {
  if (!state) return { status: 'Unavailable', tone: 'offline', players: '—', uptime: '—', freshness: 'Refreshed —' };
  const online = state.game_server_up === true;
  return {
    status: online ? 'Online' : 'Offline',
    tone: online ? 'online' : 'offline',
    players: online ? String(number(state.online_players)) : '—',
    uptime: uptimeText(state.game_uptime_s),
    freshness: freshnessText(state.fetched_at),
  };
}

// "Refreshed 14:03:09 UTC" from the time stamp, "Refreshed —" without one.
export function freshnessText(fetchedAt) {
  const time = typeof fetchedAt === 'string' && fetchedAt !== '' ? new Date(fetchedAt) : null;
  if (!time || Number.isNaN(time.getTime())) return 'Refreshed —';
  return `Refreshed ${time.toISOString().slice(11, 19)} UTC`;
}

// The six cards and the web pages they open through the hand-off.
export const ADMIN_LINKS = Object.freeze({
  versions: '/admin/versions',
  trust: '/admin/trust-safety',
  logs: '/admin/client-logs',
  permissions: '/admin/permissions',
  commands: '/dashboard/commands',
  map: '/admin/world-map',
});
