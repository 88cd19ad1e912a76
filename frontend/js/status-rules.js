// What a LauncherStatus changes on the page, worked out without touching it:
// labels, the message of the day, toasts, the Play caption, the Android link
// and maintenance. `seen` carries what the previous statuses reported.

const MIB = 1024 * 1024;

// Year-month-day of `date` in UTC.
export function utcDay(date) {
  return date.toISOString().slice(0, 10);
}

export function playCaption(version, size) {
  let caption = `Client v${version}`;
  if (Number.isFinite(size) && size > 0) caption += ` · ${(size / MIB).toFixed(1)} MB`;
  return `${caption} · ready`;
}

// seen: { lastMotd: string or null, maintenanceSeen: boolean }. The result's
// lastMotd and maintenanceSeen are the values to remember for the next one.
export function launcherStatusEffects(status, seen, now = new Date()) {
  const effects = {
    versionLabel: status.version ? `v${status.version}` : null,
    toasts: [],
    motd: null,
    playCaption: status.client_version ? playCaption(status.client_version, status.client_size) : null,
    androidURL: status.android_url || null,
    maintenance: null,
    lastMotd: seen.lastMotd,
    maintenanceSeen: Boolean(status.maintenance),
  };
  if (status.motd) {
    // The first message seen is only shown; a toast is for a changed one.
    if (seen.lastMotd !== null && status.motd !== seen.lastMotd) {
      effects.toasts.push({ title: 'Talvo update', text: status.motd });
    }
    effects.motd = { text: status.motd, date: utcDay(now) };
    effects.lastMotd = status.motd;
  }
  if (status.maintenance) {
    if (!seen.maintenanceSeen) {
      effects.toasts.push({
        title: 'Talvo is entering maintenance',
        text: status.maintenance_text || 'The server is going down shortly.',
      });
    }
    effects.maintenance = { title: 'Server maintenance', detail: status.maintenance_text || 'Try again shortly.' };
  }
  return effects;
}

// The news badge: the number of articles up to 99, or null to hide it.
export function newsBadgeText(articles) {
  if (!Array.isArray(articles) || articles.length === 0) return null;
  return String(Math.min(articles.length, 99));
}
