// A stand-in for the launcher's native side inside the page, for tests that
// run the page in a plain browser. It defines window.talvo with the same
// shape as the launcher's injected API (invoke, App.<Method>, runtime) and
// window.talvoFake, which a test uses to script answers, read the calls the
// page made and send native events:
//
//   talvoFake.answer('Login', (email, password) => ({ success: true, user }))
//   talvoFake.answer('LastTab', 'news')        // a plain value
//   talvoFake.fail('GetNews', 'offline')       // rejects with Error('offline')
//   talvoFake.unbind('Login')                  // not bound at all
//   talvoFake.disconnect()                     // window.talvo never appears
//   talvoFake.emit('auth:required')            // an event from the native side
//   talvoFake.callsTo('Login')                 // [[args...], ...]
//   talvoFake.answer('GetNews', talvoFake.sampleNews())  // published articles
//
// Unless a test answers them itself, PlayGame, StopGame and IsGameRunning act
// like the launcher's game state: PlayGame sends "game:started" before it
// resolves, StopGame sends "game:stopped" with exit code -1, IsGameRunning
// answers whether a game started and has not stopped. talvoFake.gameRunning
// reads that state. SaveSettings merges its keys into the settings that
// LoadConfig answers (null for "appearance" removes it) and answers them;
// SaveAppearanceTheme answers a chosen path.
//
// Scripts that configure it run as init scripts after this one; the App
// object takes its method list from the answers present when the page first
// reads window.talvo.
/* global window */
(() => {
  'use strict';

  const noMethods = { device_key: false, authenticator: false, recovery: false };
  const GAME_PID = 4242;
  let gameRunning = false;
  let settings = { username: '', remember_me: false, install_uuid_configured: true, animations: true, keyboard_shortcuts: true };
  const handlers = new Map(Object.entries({
    Version: () => '3.10',
    CheckForUpdate: () => ({ current_version: '3.10', server_version: '3.10', needs_update: false, maintenance: false }),
    PerformSelfUpdate: () => {
      throw new Error('launcher updates for this platform arrive with the signed native package');
    },
    GetLauncherStatus: () => ({
      version: '3.10', needs_update: false, maintenance: false, maintenance_text: '', motd: '',
      android_url: 'https://api.talvo.test/Talvo.apk',
    }),
    GetNews: () => [],
    LoadConfig: () => settings,
    SaveSettings: (changes) => {
      settings = { ...settings, ...changes };
      if (settings.appearance === null) delete settings.appearance;
      return settings;
    },
    SaveAppearanceTheme: () => '/home/player/talvo-theme.json',
    ConsumeDeepLink: () => ({ success: false, error: 'no pending deep link', two_factor_methods: noMethods }),
    RevalidateStoredToken: () => ({ success: false, error: 'no stored token', two_factor_methods: noMethods }),
    Login: () => ({ success: false, error: 'Email or password is incorrect — double-check and try again.', two_factor_methods: noMethods }),
    VerifyTwoFA: () => ({ success: false, error: 'That authenticator or recovery code doesn\'t match — check it and try again.', two_factor_methods: noMethods }),
    VerifyStart: () => ({ session: 'verify-session-1', verify_url: 'https://talvo.test/verify', ttl: 180 }),
    VerifyPoll: () => 'pending',
    StartBrowserPair: () => ({ device_code: 'd'.repeat(64), verification_code: 'ABCD-EFGH', expires_in: 600, approve_url: 'https://talvo.test/launcher/pair?c=dd' }),
    PollBrowserPair: () => ({ success: false, error: 'pending', two_factor_methods: noMethods }),
    Logout: () => null,
    ShowPrivacyNoticeIfNeeded: () => null,
    ObserveDevice: () => null,
    LastTab: () => 'home',
    SetLastTab: () => null,
    RunPostLoginFlow: () => null,
    ShowToast: () => null,
    RequestClose: () => 'quit',
    OpenExternal: () => null,
    OpenWithHandoff: () => null,
    LaunchMapEditor: () => true,
    OpenDeveloperTools: () => {
      throw new Error('developer tools are not available in this build');
    },
    LogFrontendError: () => null,
    PlayGame: () => {
      if (gameRunning) throw new Error('game is already running');
      gameRunning = true;
      dispatch('game:started', { pid: GAME_PID });
      return null;
    },
    StopGame: () => {
      if (!gameRunning) return null;
      gameRunning = false;
      dispatch('game:stopped', { exit_code: -1, error: 'ok' });
      return null;
    },
    IsGameRunning: () => gameRunning,
    PurgeClientJar: () => ({ ok: true, notFound: true, path: '/home/player/Talvo/Talvo.jar', bytesFreed: 0, filesRemoved: 0 }),
    PurgeClientCache: () => ({ ok: true, notFound: true, path: '/home/player/Talvo/game', bytesFreed: 0, filesRemoved: 0 }),
    GetAccount: () => ({
      name: 'Demo Player', email: 'player@talvo.test', game_username: 'demoplayer', two_factor_enabled: false,
      created_at: '2025-03-14T09:30:00Z', last_login_at: null, last_ip: null, active_tokens: 2,
    }),
    GetAccountSessions: () => ({
      launcher_sessions: [{
        handle: 'l'.repeat(40), name: 'launcher-password-1', current: true, ip_address: '127.0.0.1',
        last_used_at: new Date().toISOString(), created_at: new Date().toISOString(), expires_at: null,
      }],
      browser_sessions: [{
        handle: 'b'.repeat(40), browser: 'Firefox', platform: 'Linux', ip_address: '127.0.0.2',
        last_active_at: new Date(Date.now() - 3 * 3600 * 1000).toISOString(),
      }],
    }),
    RevokeAccountSession: () => null,
    ChangePassword: () => 'Password updated.',
    TwoFactorEnable: () => ({}),
    TwoFactorQRCode: () => ({ svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><rect width="1" height="1"/><rect x="1" y="1" width="1" height="1"/></svg>' }),
    TwoFactorSecret: () => 'JBSWY3DPEHPK3PXP',
    TwoFactorConfirm: () => ['AAAA-1111', 'BBBB-2222', 'CCCC-3333', 'DDDD-4444', 'EEEE-5555', 'FFFF-6666', 'GGGG-7777', 'HHHH-8888'],
    TwoFactorRecoveryCodes: () => ['AAAA-1111', 'BBBB-2222'],
    TwoFactorDisable: () => null,
    LogoutAll: () => null,
    GetSupportTickets: () => ({ tickets: { data: [] } }),
    GetSupportTicket: () => {
      throw new Error('ticket not found');
    },
    PreviewSupportReport: () => ({
      request_id: '6f1d2c3b-4a59-4e6d-8c7b-9a0f1e2d3c4b', category: 'technical', launcher_version: '3.10', os: 'linux/amd64',
      jre: 'not installed', cpu: '4 cores', ping_game: 'unreachable: dial tcp api.talvo.test:43500: i/o timeout',
      ping_cache_cdn: '12ms', ping_web: '9ms',
    }),
    SubmitSupportReport: () => 'TK4F7Q2M9X',
    UploadSupportScreenshot: () => null,
    ReplySupportTicket: () => null,
    SetSupportTicketClosed: () => null,
    CollectSupportBundle: () => 'TK4F7Q2M9X',
  }));

  const calls = [];
  const listeners = new Map();
  let connected = true;
  let api = null;

  const clone = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
  const toError = (reason) => (reason instanceof Error ? reason : new Error(String(reason && reason.message ? reason.message : reason)));

  function record(method, args) {
    calls.push({ method, args: clone(args) });
  }

  function invoke(method, args = []) {
    const list = Array.from(args);
    record(String(method), list);
    const handler = handlers.get(String(method));
    if (!handler) return Promise.reject(new Error(`unknown method ${method}`));
    return new Promise((resolve) => resolve(handler(...list))).then(clone, (reason) => {
      throw toError(reason);
    });
  }

  function dispatch(event, payload) {
    for (const fn of [...(listeners.get(event) || [])]) {
      try {
        fn(payload);
      } catch (error) {
        console.error(`listener for ${event} failed`, error);
      }
    }
  }

  function off(event, fn) {
    listeners.get(event)?.delete(fn);
  }

  function on(event, fn) {
    if (typeof fn !== 'function') throw new TypeError('listener must be a function');
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(fn);
    return () => off(event, fn);
  }

  function runtimeOp(name) {
    return () => {
      record(`runtime.${name}`, []);
      return Promise.resolve(null);
    };
  }

  function buildApi() {
    const App = Object.freeze(Object.fromEntries([...handlers.keys()].map((name) => [name, (...args) => invoke(name, args)])));
    const runtime = Object.freeze({
      on,
      off,
      once: (event, fn) => {
        const stop = on(event, (payload) => {
          stop();
          fn(payload);
        });
        return stop;
      },
      emit: (event, payload) => {
        record('runtime.emit', [event, payload]);
        dispatch(String(event), clone(payload));
        return Promise.resolve(null);
      },
      windowMinimise: runtimeOp('windowMinimise'),
      windowToggleMaximise: runtimeOp('windowToggleMaximise'),
      windowStartDrag: runtimeOp('windowStartDrag'),
      quit: runtimeOp('quit'),
    });
    return Object.freeze({ invoke, runtime, App });
  }

  Object.defineProperty(window, 'talvo', {
    enumerable: true,
    get() {
      if (!connected) return undefined;
      api ??= buildApi();
      return api;
    },
  });

  // Articles the way GetNews hands them to the page: covers already point at
  // the launcher's own image paths (or are gone, for a foreign host), texts
  // hold markup that must stay text.
  const sampleNews = () => [
    {
      id: 7, title: 'Winter festival', slug: 'winter-festival', excerpt: 'Snow returns with a week of games & prizes.',
      published_at: '2026-12-01T18:30:00Z', url: 'https://talvo.test/news/winter-festival',
      cover_image_url: '/_talvo/news-covers/7', tags: ['event'],
    },
    {
      id: 8, title: 'Patch 1.4: <balance> changes', slug: 'patch-1-4', excerpt: '<img src=x data-evil="1"> is text here.',
      published_at: '2026-11-20T23:30:00-02:00', url: 'https://talvo.test/news/patch-1-4',
      cover_image_url: '/_talvo/news-covers/8', tags: ['patch', 'balance'],
    },
    {
      id: 9, title: 'Community spotlight', slug: 'community-spotlight', excerpt: 'Builders of the month.',
      published_at: '2026-11-02T12:00:00Z', url: 'https://talvo.test/news/community-spotlight',
    },
  ];

  window.talvoFake = Object.freeze({
    sampleNews,
    calls,
    callsTo: (method) => calls.filter((call) => call.method === method).map((call) => call.args),
    answer(method, answer) {
      handlers.set(method, typeof answer === 'function' ? answer : () => answer);
    },
    fail(method, message) {
      handlers.set(method, () => {
        throw new Error(message);
      });
    },
    unbind(method) {
      handlers.delete(method);
    },
    disconnect() {
      connected = false;
    },
    emit(event, payload) {
      dispatch(event, clone(payload));
    },
    listenerCount: (event) => (listeners.get(event) || new Set()).size,
    get gameRunning() {
      return gameRunning;
    },
  });
})();
