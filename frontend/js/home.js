// The home view's shell-driven parts: the Android download's QR code and the
// preparation flow's progress rows after each sign-in.
import { loaderRowView } from './progress-rules.js';
import { logFailure } from './shell-state.js';

const QR_SIZE_PX = 128;

// Draws `url` as a QR code (error correction M) into `target`, as an SVG of
// 128 pixels. The library is the classic script vendor/qrcode.js.
export function renderAndroidQR(target, url) {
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

function drawRow(row, progress) {
  const view = loaderRowView(progress);
  const text = row.querySelector('.loader-state');
  const fill = row.querySelector('.progress-fill');
  const percent = row.querySelector('.loader-percent');
  if (text) text.textContent = view.text;
  if (fill) fill.style.width = view.width;
  if (percent) percent.textContent = view.percent;
  row.classList.toggle('loader-done', view.done);
  row.classList.toggle('loader-failed', view.failed);
}

let unsubscribe = null;

// Resets every progress row, follows "loader:progress" and starts the
// preparation flow on the native side.
export function startLoaderFlow(backend) {
  for (const row of document.querySelectorAll('[data-loader-row]')) {
    drawRow(row, { detail: 'Waiting…', pct: 0 });
    row.classList.remove('loader-done', 'loader-failed');
  }
  unsubscribe?.();
  unsubscribe = backend.on('loader:progress', (progress) => {
    if (!progress || !progress.loader) return;
    const row = document.querySelector(`[data-loader-row="${CSS.escape(progress.loader)}"]`);
    if (row) drawRow(row, progress);
  });
  backend.call('RunPostLoginFlow').catch(logFailure('RunPostLoginFlow'));
}
