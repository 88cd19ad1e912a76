// One poll of the log viewer's active pane: the delta calls, and what their
// answers do to the pane. The view makes sure one poll runs at a time.
import {
  LAUNCHER_SOURCE, applyDelta, contentLines, crashTitle, cursorOf, removeLines, snapshotTitle,
} from './log-rules.js';

export const CLIENT_DELTA_BYTES = 262144;
export const COMBINED_LAUNCHER_BYTES = 65536;
export const LAUNCHER_DELTA_BYTES = 131072;
export const SERVER_DELTA_BYTES = 131072;
export const SERVER_LABELS = Object.freeze({ game: 'Game server', login: 'Login server' });

const failed = () => null;
const messageOf = (error, fallback) => (error && error.message) || (typeof error === 'string' && error) || fallback;

async function pollCombined(backend, view, pane) {
  const client = cursorOf(pane, 'client');
  const launcher = cursorOf(pane, 'launcher');
  const [clientAnswer, launcherAnswer] = await Promise.all([
    backend.call('GetClientLogDelta', client.path, client.offset, CLIENT_DELTA_BYTES).catch(failed),
    backend.call('GetLauncherLogDelta', launcher.offset, COMBINED_LAUNCHER_BYTES).catch(failed),
  ]);
  // Each source keeps its own partial line, and a reset of one leaves the
  // other's lines alone.
  applyDelta(view, pane, client, clientAnswer, {
    source: clientAnswer?.source || 'client',
    reset: () => removeLines(pane, (line) => line.src === LAUNCHER_SOURCE),
    partialKey: 'client',
  });
  applyDelta(view, pane, launcher, launcherAnswer, {
    source: LAUNCHER_SOURCE,
    reset: () => removeLines(pane, (line) => line.src !== LAUNCHER_SOURCE),
    partialKey: 'launcher',
  });
}

function clearLines(pane) {
  pane.lines = [];
  pane.filtered = null;
  pane.partials = {};
}

async function pollFile(backend, view, pane, { call, args, failure, waiting, source }) {
  let answer;
  try {
    answer = await backend.call(call, ...args);
  } catch (error) {
    pane.error = messageOf(error, failure);
    return;
  }
  pane.error = '';
  const cursor = cursorOf(pane, 'file');
  const applied = applyDelta(view, pane, cursor, answer, {
    source: source(answer),
    reset: () => clearLines(pane),
  });
  pane.title = applied ? snapshotTitle(answer) : waiting;
}

async function pollServer(backend, view, pane) {
  const source = view.serverSource;
  const label = SERVER_LABELS[source];
  if (!backend.has('GetServerLogDelta')) {
    pane.error = 'server logs are not available in this launcher';
    pane.title = `${label} · unavailable`;
    return;
  }
  const cursor = cursorOf(pane, source);
  let answer;
  try {
    answer = await backend.call('GetServerLogDelta', source, cursor.path, cursor.offset, SERVER_DELTA_BYTES);
  } catch (error) {
    if (view.serverSource !== source) return;
    pane.error = messageOf(error, 'server log request failed');
    return;
  }
  // The source changed while the request ran: its answer belongs to no pane.
  if (view.serverSource !== source) return;
  pane.error = '';
  const applied = applyDelta(view, pane, cursor, answer, {
    source: answer?.label || label,
    reset: () => clearLines(pane),
    pathKey: 'cursor',
  });
  pane.title = applied ? snapshotTitle({ ...answer, label: answer.label || label }, 'on server') : `${label} · unavailable`;
}

async function pollCrash(backend, view, pane, onList) {
  const list = await backend.call('ListCrashLogs').catch(() => []);
  view.crashList = Array.isArray(list) ? list : [];
  if (!view.crashList.some((entry) => entry.path === view.crashChosen)) {
    view.crashChosen = view.crashList[0]?.path ?? '';
  }
  onList();
  if (view.crashList.length === 0) {
    clearLines(pane);
    pane.crashLoaded = '';
    pane.title = 'No JVM crash dumps found';
    return;
  }
  if (pane.crashLoaded === view.crashChosen) return;
  const chosen = view.crashChosen;
  try {
    const content = await backend.call('GetCrashLog', chosen);
    pane.error = '';
    pane.lines = contentLines(content.content, content.name || 'crash');
    pane.filtered = null;
    pane.partials = {};
    pane.crashLoaded = chosen;
    pane.title = crashTitle(content);
  } catch (error) {
    pane.error = messageOf(error, 'crash log read failed');
  }
}

export function pollPane(backend, view, name, pane, { onCrashList }) {
  switch (name) {
    case 'combined':
      return pollCombined(backend, view, pane);
    case 'client': {
      const cursor = cursorOf(pane, 'file');
      return pollFile(backend, view, pane, {
        call: 'GetClientLogDelta', args: [cursor.path, cursor.offset, CLIENT_DELTA_BYTES],
        failure: 'client log read failed', waiting: 'Client log · waiting for game',
        source: (answer) => answer?.source || 'client',
      });
    }
    case 'launcher': {
      const cursor = cursorOf(pane, 'file');
      return pollFile(backend, view, pane, {
        call: 'GetLauncherLogDelta', args: [cursor.offset, LAUNCHER_DELTA_BYTES],
        failure: 'launcher log read failed', waiting: 'Launcher log · waiting for activity',
        source: () => LAUNCHER_SOURCE,
      });
    }
    case 'crash':
      return pollCrash(backend, view, pane, onCrashList);
    case 'server':
      return pollServer(backend, view, pane);
    default:
      return Promise.resolve();
  }
}
