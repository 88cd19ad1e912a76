// The music view: the Spotify set-up, connect and player panels. The player
// reads what is playing at once and then every 3 seconds, but only while the
// view shows and the window is not hidden; one polling timer at most. Album
// art comes through the launcher's own image path. Texts from Spotify are set
// as text, never as markup.
import { dom, logFailure, shell } from '../shell-state.js';
import { SKIP_REREAD_MS, createPoller, musicPanel, trackView } from './music-rules.js';

const DASHBOARD_URL = 'https://developer.spotify.com/dashboard';
const PANELS = { setup: 'musicSetup', connect: 'musicConnect', player: 'musicPlayer' };

let section = null;
let panel = 'hidden';
let signedIn = '';
let statusRead = 0; // which status read is the latest; older answers are dropped
let shown = false; // whether the view showed at the last look

const call = (method, ...args) => shell.backend.call(method, ...args);

function showMessage(text) {
  const message = dom('musicMessage');
  message.textContent = text;
  message.classList.toggle('hide', text === '');
}

function showPanel(name) {
  panel = name;
  for (const [key, id] of Object.entries(PANELS)) dom(id).classList.toggle('hide', key !== name);
}

function setSignedIn(name) {
  signedIn = typeof name === 'string' ? name : '';
  dom('musicSignedIn').textContent = signedIn ? `Signed in · ${signedIn}` : 'Signed in';
}

function renderTrack(track) {
  const view = trackView(track);
  dom('musicIdle').classList.toggle('hide', view !== null);
  dom('musicNow').classList.toggle('hide', view === null);
  dom('musicDevice').textContent = view?.device ? ` · Playing on ${view.device}` : '';
  if (!view) return;
  dom('musicTitle').textContent = view.title;
  dom('musicArtist').textContent = view.artist;
  dom('musicAlbum').textContent = view.album;
  const art = dom('musicArt');
  if (art.getAttribute('src') !== view.art) {
    if (view.art) art.setAttribute('src', view.art);
    else art.removeAttribute('src');
  }
  art.alt = view.album ? `Album art of ${view.album}` : '';
  const open = dom('musicOpen');
  open.classList.toggle('hide', view.url === '');
  open.dataset.href = view.url;
  dom('musicElapsed').textContent = view.elapsed;
  dom('musicTotal').textContent = view.total;
  dom('musicBarFill').style.width = `${view.percent}%`;
  dom('musicBar').setAttribute('aria-valuenow', String(Math.round(view.percent)));
  dom('musicNow').classList.toggle('playing', view.playing);
  const toggle = dom('musicPlayPause');
  toggle.classList.toggle('playing', view.playing);
  toggle.setAttribute('aria-label', view.playing ? 'Pause' : 'Play');
}

async function readNowPlaying() {
  let track = null;
  try {
    track = await call('SpotifyNowPlaying');
  } catch (error) {
    logFailure('SpotifyNowPlaying')(error);
    // A refused refresh disconnects the account; the status says so.
    readStatus().catch(logFailure('SpotifyStatus'));
  }
  if (panel === 'player') renderTrack(track);
}

const poller = createPoller(() => {
  readNowPlaying().catch(logFailure('music'));
});

function visible() {
  return Boolean(section?.classList.contains('active')) && document.visibilityState !== 'hidden';
}

function updatePolling() {
  if (visible() && panel === 'player') poller.start();
  else poller.stop();
}

async function readStatus() {
  const read = ++statusRead;
  const status = await call('SpotifyStatus');
  if (read !== statusRead) return;
  const next = musicPanel(status);
  if (next === 'player') setSignedIn(status.display_name ?? '');
  if (next !== 'player') poller.stop();
  showPanel(next === 'hidden' ? null : next);
  updatePolling();
}

async function connect() {
  const button = dom('musicConnectButton');
  const progress = dom('musicConnecting');
  showMessage('');
  button.disabled = true;
  progress.textContent = 'Opening browser…';
  try {
    await call('SpotifyStartAuth');
  } catch (error) {
    showMessage(`Could not start Spotify sign-in: ${error?.message ?? error}`);
  } finally {
    progress.textContent = '';
    button.disabled = false;
  }
}

async function disconnect() {
  if (!window.confirm('Disconnect Spotify from the launcher?')) return;
  poller.stop();
  await call('SpotifyDisconnect');
  await readStatus();
}

async function control(method, rereadAfterMs) {
  try {
    await call(method);
  } catch (error) {
    logFailure(method)(error);
    return;
  }
  if (rereadAfterMs === 0) await readNowPlaying();
  else setTimeout(() => { if (panel === 'player') readNowPlaying().catch(logFailure('music')); }, rereadAfterMs);
}

function wire() {
  dom('musicDashboard').addEventListener('click', () => {
    call('OpenExternal', DASHBOARD_URL).catch(logFailure('OpenExternal'));
  });
  dom('musicConnectButton').addEventListener('click', () => { connect().catch(logFailure('SpotifyStartAuth')); });
  dom('musicDisconnect').addEventListener('click', () => { disconnect().catch(logFailure('SpotifyDisconnect')); });
  dom('musicPlayPause').addEventListener('click', () => { control('SpotifyPlayPause', 0).catch(logFailure('music')); });
  dom('musicPrev').addEventListener('click', () => { control('SpotifyPrev', SKIP_REREAD_MS).catch(logFailure('music')); });
  dom('musicNext').addEventListener('click', () => { control('SpotifyNext', SKIP_REREAD_MS).catch(logFailure('music')); });

  shell.backend.on('spotify:connected', (name) => {
    dom('musicConnecting').textContent = '';
    showMessage('');
    setSignedIn(name);
    readStatus().catch(logFailure('SpotifyStatus'));
  });
  shell.backend.on('spotify:auth-error', (text) => {
    dom('musicConnecting').textContent = '';
    showMessage(`Spotify sign-in failed: ${text}`);
  });
}

// Runs once, when the view's parts are first in (views.js); the status is
// read again every time the view shows.
export function startView(view) {
  section = view;
  showPanel(null);
  wire();
  const look = () => {
    const now = visible();
    if (now && !shown) readStatus().catch(logFailure('SpotifyStatus'));
    shown = now;
    updatePolling();
  };
  new MutationObserver(look).observe(section, { attributes: true, attributeFilter: ['class'] });
  document.addEventListener('visibilitychange', look);
  look();
}
