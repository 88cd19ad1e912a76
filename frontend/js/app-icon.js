// The seasonal application icon inside the page: the season rule, and the
// clock that keeps every icon image and the page's icon link on the current
// season's picture. The native side follows the same rule for the window.

const CLOCK_PERIOD_MS = 30000;

// "default" from January to August; "winter" in December and from the third
// Monday of November; "halloween" from September until then. Local time.
export function appIconSeason(date = new Date()) {
  const month = date.getMonth();
  if (month < 8) return 'default';
  if (month === 11) return 'winter';
  if (month === 10) {
    const firstWeekday = new Date(date.getFullYear(), 10, 1).getDay();
    const cutOverDay = 15 + ((1 - firstWeekday + 7) % 7);
    return date.getDate() >= cutOverDay ? 'winter' : 'halloween';
  }
  return 'halloween';
}

export function appIconPath(season) {
  return `assets/icons/${season}.png`;
}

// Points every image marked data-talvo-app-icon, and the icon link, at the
// current season's icon; touches only those that differ, so an unchanged
// season causes no reload.
export function refreshAppIcons(doc = document, now = new Date()) {
  const path = appIconPath(appIconSeason(now));
  for (const image of doc.querySelectorAll('img[data-talvo-app-icon]')) {
    if (image.getAttribute('src') !== path) image.setAttribute('src', path);
  }
  const link = doc.getElementById('talvoAppIcon');
  if (link && link.getAttribute('href') !== path) link.setAttribute('href', path);
}

// Refreshes now, every 30 seconds, on focus and on visibility changes. The
// timer stops when the page goes away for good. Returns a stop function.
export function startAppIconClock() {
  const refresh = () => refreshAppIcons();
  refresh();
  const timer = setInterval(refresh, CLOCK_PERIOD_MS);
  const stop = () => {
    clearInterval(timer);
    window.removeEventListener('focus', refresh);
    document.removeEventListener('visibilitychange', refresh);
  };
  window.addEventListener('focus', refresh);
  document.addEventListener('visibilitychange', refresh);
  window.addEventListener('pagehide', (event) => {
    if (!event.persisted) stop();
  });
  return stop;
}
