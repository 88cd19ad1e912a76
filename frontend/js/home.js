// The home view: the Play button, the preparation flow's progress rows, the
// purge buttons and the Android download's QR code. startHome wires the view
// once when the page starts; startLoaderFlow runs after every sign-in.
import {
  PURGE_NEEDS_DESKTOP, PURGE_TARGETS, PURGE_WHILE_RUNNING, gameRuns, isShownLoaderRow, playButtonView, playStep,
  purgeResultText, purgeThrewText, purgingText,
} from './home-rules.js';
import { clampPercent, loaderRowView } from './progress-rules.js';
import { dom, logFailure, setText } from './shell-state.js';

const QR_SIZE_PX = 128;

// The QR-code library, the classic script vendor/qrcode.js, is loaded the
// first time a code is drawn: the page's start does not wait for it.
let qrLibrary = null;

function loadQrLibrary() {
  if (typeof window.qrcode === 'function') return Promise.resolve();
  qrLibrary ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'vendor/qrcode.js';
    script.addEventListener('load', resolve, { once: true });
    script.addEventListener('error', () => {
      qrLibrary = null;
      script.remove();
      reject(new Error('the QR-code library is not loaded'));
    }, { once: true });
    document.head.append(script);
  });
  return qrLibrary;
}

// Draws `url` as a QR code (error correction M) into `target`, as an SVG of
// 128 pixels.
export async function renderAndroidQR(target, url) {
  await loadQrLibrary();
  if (typeof window.qrcode !== 'function') throw new Error('the QR-code library is not loaded');
  const code = window.qrcode(0, 'M');
  code.addData(url);
  code.make();
  target.innerHTML = code.createSvgTag({ cellSize: 4, margin: 0, scalable: true });
  const svg = target.querySelector('svg');
  svg.setAttribute('width', String(QR_SIZE_PX));
  svg.setAttribute('height', String(QR_SIZE_PX));
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', 'QR code for the Android download');
}

// ---- progress rows ----

function drawRow(row, progress) {
  const view = loaderRowView(progress);
  row.querySelector('.loader-state').textContent = view.text;
  row.querySelector('.progress-fill').style.width = view.width;
  row.querySelector('.loader-percent').textContent = view.percent;
  const bar = row.querySelector('[role="progressbar"]');
  bar.setAttribute('aria-valuenow', String(Math.round(clampPercent(progress.pct))));
  bar.setAttribute('aria-valuetext', view.text);
  row.classList.toggle('loader-done', view.done);
  row.classList.toggle('loader-failed', view.failed);
}

let unsubscribeLoader = null;

// Resets every progress row, follows "loader:progress" and starts the
// preparation flow on the native side.
export function startLoaderFlow(backend) {
  for (const row of document.querySelectorAll('[data-loader-row]')) drawRow(row, { detail: 'Waiting…', pct: 0 });
  unsubscribeLoader?.();
  unsubscribeLoader = backend.on('loader:progress', (progress) => {
    if (!progress || !isShownLoaderRow(progress.loader)) return;
    const row = document.querySelector(`[data-loader-row="${progress.loader}"]`);
    if (row) drawRow(row, progress);
  });
  backend.call('RunPostLoginFlow').catch(logFailure('RunPostLoginFlow'));
}

// ---- Play and purge ----

const home = {
  backend: null,
  play: 'idle', // idle, launching, running or stopping (home-rules.js)
  purging: false,
};

function setPurgeStatus(text) {
  setText('purgeStatus', text);
}

// Purging is refused by the native side while the game runs; the page also
// holds it back while a Play prepares, since that verifies and installs the
// very files a purge deletes.
function drawPurgeButtons() {
  const blocked = home.purging || home.play !== 'idle';
  for (const button of document.querySelectorAll('[data-purge]')) button.disabled = blocked;
}

function applyPlay(step) {
  const before = home.play;
  home.play = step.state;
  const view = playButtonView(home.play);
  const button = dom('playButton');
  if (button) {
    button.textContent = view.label;
    button.disabled = view.disabled;
    button.classList.toggle('playing', view.playing);
  }
  if (step.caption !== undefined) setText('playCaption', step.caption);
  if (gameRuns(home.play) && !gameRuns(before)) setPurgeStatus(PURGE_WHILE_RUNNING);
  if (!gameRuns(home.play) && gameRuns(before) && dom('purgeStatus')?.textContent === PURGE_WHILE_RUNNING) {
    setPurgeStatus('');
  }
  drawPurgeButtons();
}

async function isGameRunning() {
  try {
    return (await home.backend.call('IsGameRunning')) === true;
  } catch (error) {
    logFailure('IsGameRunning')(error);
    return false;
  }
}

async function onPlayClick() {
  const step = playStep(home.play, { type: 'click' });
  if (!step.call) return;
  applyPlay(step);
  try {
    await home.backend.call(step.call);
  } catch (error) {
    applyPlay(playStep(home.play, { type: step.call === 'PlayGame' ? 'launch-failed' : 'stop-failed', error }));
    return;
  }
  if (step.call === 'PlayGame' && home.play === 'launching') {
    const running = await isGameRunning();
    applyPlay(playStep(home.play, { type: 'launched', running }));
  }
}

async function purge(kind) {
  const { method, target } = PURGE_TARGETS[kind];
  if (!home.backend || !home.backend.has(method)) {
    setPurgeStatus(PURGE_NEEDS_DESKTOP);
    return;
  }
  home.purging = true;
  drawPurgeButtons();
  setPurgeStatus(purgingText(target));
  try {
    setPurgeStatus(purgeResultText(target, await home.backend.call(method)));
  } catch (error) {
    setPurgeStatus(purgeThrewText(target, error));
  } finally {
    home.purging = false;
    drawPurgeButtons();
  }
}

// The launcher status's Play caption. While a game launches or runs the
// caption speaks about that game, so the status only replaces it when idle.
export function showClientCaption(text) {
  if (home.play === 'idle') setText('playCaption', text);
}

// Wires the Play and purge buttons, follows the game's start and exit, and
// asks whether a game already runs (the page may start while one does).
export async function startHome(backend) {
  home.backend = backend;
  dom('playButton')?.addEventListener('click', onPlayClick);
  for (const button of document.querySelectorAll('[data-purge]')) {
    button.addEventListener('click', () => purge(button.dataset.purge));
  }
  backend.on('game:started', () => applyPlay(playStep(home.play, { type: 'started' })));
  backend.on('game:stopped', () => applyPlay(playStep(home.play, { type: 'stopped' })));
  applyPlay(playStep(home.play, { type: 'running-at-start', running: await isGameRunning() }));
}
