// The world map's status protocol, without a DOM: which messages count as
// the map's answers and what each answer shows.

export const STATUS_REQUEST = Object.freeze({ type: 'talvo:map-status-request' });
export const POLL_INTERVAL_MS = 1000;
export const ANSWER_TIMEOUT_MS = 45_000;

export const LOADING_TEXT = 'Loading world map…';
export const CONNECTING_NOTICE = 'Connecting to the world map…';
export const READY_TEXT = 'Explore terrain, objects and NPCs';
export const ERROR_TEXT = 'Map could not load. Use the map’s Retry button or select Reload.';
export const UNAVAILABLE_TEXT = 'World map unavailable';
export const UNAVAILABLE_NOTICE = 'The map could not connect. Select Reload to try again.';
export const OPEN_FAILED_TEXT = 'Could not open the world map in your browser. Try again.';
export const NO_LAUNCHER_TEXT = 'The launcher connection is unavailable. Restart the launcher.';

export function mapUrl(webOrigin) {
  return `${webOrigin}/map`;
}

// A message event is the map's answer only when it comes from the web
// origin and from the frame this view made; anything else on the window's
// message channel is someone else's.
export function isMapAnswer({ origin, source, data }, webOrigin, frameWindow) {
  if (origin !== webOrigin || !frameWindow || source !== frameWindow) return false;
  return data !== null && typeof data === 'object' && data.type === 'talvo:map-status';
}

function percent(progress) {
  const number = Number(progress);
  if (!Number.isFinite(number)) return 0;
  return Math.round(Math.min(100, Math.max(0, number)));
}

// The status line for an accepted answer; null for a state the map does not
// send.
export function statusText(data) {
  if (data.state === 'ready') return READY_TEXT;
  if (data.state === 'error') return ERROR_TEXT;
  if (data.state === 'loading') {
    const shown = percent(data.progress);
    return shown === 0 ? LOADING_TEXT : `${LOADING_TEXT} ${shown}%`;
  }
  return null;
}
