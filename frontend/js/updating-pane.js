// The updating pane: start-up progress, the launcher update, maintenance and
// the repair screen of a failed start.
import { NATIVE_BACKEND_UNAVAILABLE } from './native-backend.js';
import { setPane } from './panes.js';
import { updateProgressView } from './progress-rules.js';
import { dom, setText } from './shell-state.js';

const KEEP_OPEN = 'Please keep the window open. The launcher will restart automatically.';

// The same pane as views/_updating.html without the artwork, for a start
// that failed before the fragment arrived.
const BARE_PANE = `
<section id="paneUpdating" class="pane pane-updating" data-mode="progress">
  <div class="updating-card">
    <h1 id="updatingTitle" class="updating-title"></h1>
    <p id="updatingDetail" class="updating-detail"></p>
    <div class="progress" role="progressbar" aria-valuemin="0" aria-valuemax="100" aria-valuenow="0">
      <div id="updatingBar" class="progress-fill"></div>
    </div>
    <p id="updatingPercent" class="updating-percent"></p>
    <div class="updating-actions" id="updatingActions">
      <button type="button" class="button button-primary" id="repairRetry">Retry</button>
      <button type="button" class="button button-outline" id="repairDownload">Open the web site</button>
    </div>
    <p id="updatingFooter" class="updating-footer"></p>
  </div>
</section>`;

function ensurePane() {
  if (dom('paneUpdating')) return;
  const slot = dom('updatingSlot');
  if (slot) slot.outerHTML = BARE_PANE;
  else document.querySelector('.app-body')?.insertAdjacentHTML('afterbegin', BARE_PANE);
}

function setBar(width) {
  const fill = dom('updatingBar');
  if (!fill) return;
  fill.style.width = width;
  fill.parentElement?.setAttribute('aria-valuenow', String(Number.parseFloat(width) || 0));
}

// Writes the given parts; the others stay as they are. mode "progress"
// shows the bar, "notice" (maintenance) hides it, "repair" shows it empty in
// the error colour.
export function showUpdating({ title, detail, width, percent, footer, mode } = {}) {
  ensurePane();
  if (title !== undefined) setText('updatingTitle', title);
  if (detail !== undefined) setText('updatingDetail', detail);
  if (width !== undefined) setBar(width);
  if (percent !== undefined) setText('updatingPercent', percent);
  if (footer !== undefined) setText('updatingFooter', footer);
  if (mode !== undefined) dom('paneUpdating').dataset.mode = mode;
}

export function showUpdateProgress(payload) {
  const view = updateProgressView(payload);
  showUpdating({ ...view, mode: 'progress', footer: KEEP_OPEN });
}

export function showMaintenance({ title, detail }) {
  showUpdating({ title, detail, width: '0%', percent: '', mode: 'notice', footer: 'Restart the launcher when the servers are back.' });
  setPane('updating');
}

// The repair screen's actions: Retry starts the page afresh (the launcher
// reconnects on start); the web site, where the launcher is downloaded, opens
// in the browser when anything can open it, otherwise the button stays
// hidden and the text says where to go.
function wireRepairActions(webHost, openDownloadPage) {
  dom('repairRetry')?.addEventListener('click', () => window.location.reload(), { once: true });
  const download = dom('repairDownload');
  if (!download) return;
  download.textContent = `Open ${webHost}`;
  download.classList.toggle('hide', !openDownloadPage);
  download.addEventListener('click', () => {
    openDownloadPage?.().catch((failure) => console.warn('opening the download page failed:', failure.message));
  });
}

// openDownloadPage: a function opening the web site in the browser
// (resolving when done), or null when the page cannot open one.
export function showRepairScreen(error, webHost, openDownloadPage = null) {
  const unavailable = error && error.code === NATIVE_BACKEND_UNAVAILABLE;
  showUpdating({
    title: unavailable ? 'Launcher connection unavailable' : 'Launcher startup failed',
    detail: unavailable
      ? error.message
      : `Close the launcher and download the current release again from ${webHost}.`,
    width: '0%',
    percent: 'Repair required',
    footer: 'The launcher could not finish starting. Sign-in is unavailable until it reconnects.',
    mode: 'repair',
  });
  wireRepairActions(webHost, openDownloadPage);
  setPane('updating');
}
