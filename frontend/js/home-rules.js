// The home view's rules, without the DOM: which preparation rows it shows,
// how the Play button moves between its states, and what the purge buttons
// report.

// The preparation rows the view shows, in order. The flow's "cleanup" row is
// reported too but has no row here.
export const LOADER_ROWS = Object.freeze(['launcher', 'jre', 'client', 'cache']);

export function isShownLoaderRow(key) {
  return LOADER_ROWS.includes(key);
}

export const RUNNING_CAPTION = 'Game running · click Stop to quit';
export const READY_CAPTION = 'Ready · click to launch';
export const LAUNCH_FAILED_CAPTION = 'Could not launch — check log';

// The Play button in each state: idle, launching (PlayGame pending), running,
// stopping (StopGame pending).
const PLAY_BUTTON = Object.freeze({
  idle: Object.freeze({ label: 'Play', disabled: false, playing: false }),
  launching: Object.freeze({ label: 'Launching…', disabled: true, playing: false }),
  running: Object.freeze({ label: 'Stop', disabled: false, playing: true }),
  stopping: Object.freeze({ label: 'Stopping…', disabled: true, playing: true }),
});

// Whether a game process exists in this state (stopping waits for its exit).
export function gameRuns(state) {
  return state === 'running' || state === 'stopping';
}

export function playButtonView(state) {
  return PLAY_BUTTON[state] ?? PLAY_BUTTON.idle;
}

function failureText(error, fallback) {
  const text = error && typeof error === 'object' ? error.message : error;
  return typeof text === 'string' && text !== '' ? text : fallback;
}

// The next Play state for an event, with the caption to show (undefined keeps
// the current one) and the method to call (only for a click that acts).
// Events:
//   { type: 'click' }
//   { type: 'started' }, { type: 'stopped' }   the native game events
//   { type: 'launch-failed', error }            PlayGame rejected
//   { type: 'stop-failed', error }              StopGame rejected
//   { type: 'launched', running }               PlayGame resolved; running is
//                                               IsGameRunning's answer then
//   { type: 'running-at-start', running }       IsGameRunning when the page starts
export function playStep(state, event) {
  const stay = { state, caption: undefined, call: null };
  switch (event.type) {
    case 'click':
      if (state === 'idle') return { state: 'launching', caption: undefined, call: 'PlayGame' };
      if (state === 'running') return { state: 'stopping', caption: undefined, call: 'StopGame' };
      return stay;
    case 'started':
      return { state: 'running', caption: RUNNING_CAPTION, call: null };
    case 'stopped':
      return { state: 'idle', caption: READY_CAPTION, call: null };
    case 'launch-failed':
      if (state !== 'launching') return stay;
      return { state: 'idle', caption: failureText(event.error, LAUNCH_FAILED_CAPTION), call: null };
    case 'stop-failed':
      // The game still runs; Stop stays available and says why it did not work.
      if (state !== 'stopping') return stay;
      return { state: 'running', caption: failureText(event.error, RUNNING_CAPTION), call: null };
    case 'launched':
      // Normally "game:started" came first. Without it, the running flag
      // decides, so the button never stays on "Launching…".
      if (state !== 'launching') return stay;
      return event.running
        ? { state: 'running', caption: RUNNING_CAPTION, call: null }
        : { state: 'idle', caption: READY_CAPTION, call: null };
    case 'running-at-start':
      if (!event.running || state === 'running' || state === 'stopping') return stay;
      return { state: 'running', caption: RUNNING_CAPTION, call: null };
    default:
      return stay;
  }
}

// The purge buttons: the bound method and the target's name in the texts.
export const PURGE_TARGETS = Object.freeze({
  jar: Object.freeze({ method: 'PurgeClientJar', target: 'Talvo.jar' }),
  cache: Object.freeze({ method: 'PurgeClientCache', target: 'game cache' }),
});

export const PURGE_WHILE_RUNNING = 'Close the running game before purging client files.';
export const PURGE_NEEDS_DESKTOP = 'Purging client files needs the desktop build of the launcher.';

const KIB = 1024;
const SIZE_UNITS = [['KB', 1], ['MB', 1], ['GB', 2]];

// A size in bytes for people: whole bytes under 1 KB, then KB and MB with one
// decimal and GB with two, 1024-based. A value that would round up to 1024 of
// a unit is shown in the next unit ("1.0 MB", not "1024.0 KB").
export function formatBytes(bytes) {
  const value = Number.isFinite(Number(bytes)) && Number(bytes) > 0 ? Number(bytes) : 0;
  if (value < KIB) return `${Math.round(value)} B`;
  let scaled = value / KIB;
  let unit = 0;
  while (unit < SIZE_UNITS.length - 1 && Number(scaled.toFixed(SIZE_UNITS[unit][1])) >= KIB) {
    scaled /= KIB;
    unit += 1;
  }
  const [name, decimals] = SIZE_UNITS[unit];
  return `${scaled.toFixed(decimals)} ${name}`;
}

export function purgingText(target) {
  return `Purging ${target}…`;
}

// The status line for a PurgeResult ({ ok, notFound, path, bytesFreed,
// filesRemoved, error }).
export function purgeResultText(target, result) {
  if (!result || typeof result !== 'object') return `Purge ${target} failed: unknown error`;
  if (!result.ok) return `Purge ${target} failed: ${result.error || 'unknown error'}`;
  if (result.notFound) return `Nothing to purge — ${target} not present at ${result.path || 'install path'}.`;
  const count = Number(result.filesRemoved) || 0;
  if (count <= 0) return `Nothing to purge — no matching files in ${target}.`;
  return `Purged ${target}: ${count} file${count === 1 ? '' : 's'} (${formatBytes(result.bytesFreed)}).`;
}

// The status line for a purge call that rejected.
export function purgeThrewText(target, error) {
  return `Purge ${target} threw: ${failureText(error, 'unknown error')}`;
}
