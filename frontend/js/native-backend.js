// The page's one connection to the native side. The launcher injects
// window.talvo (the invoke function, the bound App methods and the runtime
// with events and window operations) before any page script runs; this module
// waits for it, checks the launcher version and hands the view modules a
// backend whose calls are promises. Views never reach around it.

export const NATIVE_BACKEND_UNAVAILABLE = 'NATIVE_BACKEND_UNAVAILABLE';

const PROBE_INTERVAL_MS = 25;
const CONNECT_TIMEOUT_MS = 5000;

// A launcher version is digits, a point and exactly two digits ("3.10").
export function isLauncherVersion(text) {
  return typeof text === 'string' && /^\d+\.\d{2}$/.test(text);
}

export function nativeBackendUnavailable(webHost, cause) {
  const error = new Error(
    `Restart the launcher. If the connection still fails, reinstall the Talvo Launcher package, or download it again from ${webHost}.`,
    { cause },
  );
  error.code = NATIVE_BACKEND_UNAVAILABLE;
  return error;
}

function injectedApi(scope) {
  const talvo = scope.talvo;
  if (!talvo || typeof talvo.invoke !== 'function') return null;
  if (!talvo.runtime || typeof talvo.runtime.on !== 'function') return null;
  if (!talvo.App || typeof talvo.App.Version !== 'function') return null;
  return talvo;
}

function waitForInjectedApi(scope, timeoutMs, intervalMs) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + timeoutMs;
    const probe = () => {
      const talvo = injectedApi(scope);
      if (talvo) return resolve(talvo);
      if (Date.now() >= deadline) return reject(new Error('Native startup timed out'));
      setTimeout(probe, intervalMs);
    };
    probe();
  });
}

function makeBackend(talvo, version) {
  const { runtime } = talvo;
  return Object.freeze({
    version,
    // Calls go by name, so a method the native side does not bind rejects
    // like any other failed call instead of throwing a TypeError.
    call: (method, ...args) => talvo.invoke(method, args),
    has: (method) => typeof talvo.App[method] === 'function',
    on: (event, listener) => runtime.on(event, listener),
    minimise: () => runtime.windowMinimise(),
    toggleMaximise: () => runtime.windowToggleMaximise(),
    startDrag: () => runtime.windowStartDrag(),
    quit: () => runtime.quit(),
  });
}

let backend = null;

// The connected backend, or null before initializeNativeBackend succeeded.
export function getNativeBackend() {
  return backend;
}

// Resolves with the backend; rejects with an error whose code is
// NATIVE_BACKEND_UNAVAILABLE (its cause says what went wrong).
export async function initializeNativeBackend({
  webHost,
  scope = globalThis,
  timeoutMs = CONNECT_TIMEOUT_MS,
  intervalMs = PROBE_INTERVAL_MS,
} = {}) {
  try {
    const talvo = await waitForInjectedApi(scope, timeoutMs, intervalMs);
    const version = await talvo.App.Version();
    if (!isLauncherVersion(version)) throw new Error('Native startup returned an invalid launcher version');
    backend = makeBackend(talvo, version);
    return backend;
  } catch (error) {
    throw nativeBackendUnavailable(webHost, error);
  }
}

// Opens a web page in the browser through the backend, or, when the start
// failed before connecting, through whatever the launcher injected. Resolves
// false when nothing can open it.
export async function openExternalPage(url, scope = globalThis) {
  if (backend) return backend.call('OpenExternal', url).then(() => true);
  const invoke = scope.talvo?.invoke;
  if (typeof invoke !== 'function') return false;
  return invoke('OpenExternal', [url]).then(() => true);
}

// Quits through the backend, or, when the start failed before connecting,
// through whatever runtime the launcher injected, so the close button of the
// repair screen still closes the window.
export function quitApplication(scope = globalThis) {
  if (backend) return backend.quit();
  const quit = scope.talvo?.runtime?.quit;
  return typeof quit === 'function' ? quit() : Promise.resolve();
}
