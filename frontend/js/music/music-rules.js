// The music view's pure rules: which panel shows for a Spotify status, what
// the player shows for a now-playing record, and the one polling timer that
// runs only while the view is visible. No DOM here.

export const POLL_MS = 3000;
export const SKIP_REREAD_MS = 400;

// "hidden" (no permission), "setup" (no client id), "connect" or "player".
export function musicPanel(status) {
  if (!status || status.restricted) return 'hidden';
  if (!status.configured) return 'setup';
  if (!status.connected) return 'connect';
  return 'player';
}

// Minutes and two-digit seconds; negative, missing or not a number is "0:00".
export function formatTime(ms) {
  if (typeof ms !== 'number' || !Number.isFinite(ms) || ms <= 0) return '0:00';
  const seconds = Math.floor(ms / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// progress / duration × 100, clamped to 0…100; 0 without a duration.
export function progressPercent(progress, duration) {
  if (typeof duration !== 'number' || !(duration > 0)) return 0;
  const value = ((typeof progress === 'number' ? progress : 0) / duration) * 100;
  if (!Number.isFinite(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

// What the player shows: null for the no-session panel (a failed read or no
// active item), else the texts and numbers of the track.
export function trackView(track) {
  if (!track || !track.has_active) return null;
  const text = (value) => (typeof value === 'string' ? value : '');
  return {
    title: text(track.title) || '—',
    artist: text(track.artist) || '—',
    album: text(track.album),
    art: text(track.album_art_url),
    url: text(track.track_url),
    device: text(track.device),
    playing: track.is_playing === true,
    elapsed: formatTime(track.progress_ms),
    total: formatTime(track.duration_ms),
    percent: progressPercent(track.progress_ms, track.duration_ms),
  };
}

// The poller: `poll` runs at once when polling starts and then every
// `intervalMs` while it runs; start and stop may be called any number of
// times, and at most one timer exists. `timers` is { setInterval,
// clearInterval } (globalThis by default).
export function createPoller(poll, { intervalMs = POLL_MS, timers = globalThis } = {}) {
  let timer = null;
  return {
    start() {
      if (timer !== null) return;
      poll();
      timer = timers.setInterval(poll, intervalMs);
    },
    stop() {
      if (timer === null) return;
      timers.clearInterval(timer);
      timer = null;
    },
    get running() {
      return timer !== null;
    },
  };
}
