// The report half of the support view: the form, the diagnostic preview the
// player reviews (and may cut), the screenshot picker with its thumbnails,
// and "Create ticket", which never makes a second ticket for one report and
// on a retry uploads only the screenshots still missing.
import { dom, shell } from '../shell-state.js';
import {
  SCREENSHOT_REFUSED, dataUrlBase64, reportPayload, screenshotProblem,
} from './support-rules.js';

const state = {
  viewRequestId: crypto.randomUUID(),
  previewRequestId: '',
  ticket: '',  // the reference this report already produced
  screenshots: [],  // { id, file, dataUrl, uploaded }
};

let showStatus = () => {};
let afterTicket = async () => {};

function readDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.addEventListener('load', () => resolve(String(reader.result)));
    reader.addEventListener('error', () => reject(reader.error ?? new Error('could not read the screenshot')));
    reader.readAsDataURL(file);
  });
}

function drawThumbnails() {
  const list = dom('supportThumbs');
  list.replaceChildren(...state.screenshots.map((shot) => {
    const item = document.createElement('li');
    item.className = 'support-thumb';
    const image = document.createElement('img');
    image.alt = shot.file.name;
    image.src = shot.dataUrl;
    const name = document.createElement('span');
    name.className = 'support-thumb-name';
    name.textContent = shot.uploaded ? `${shot.file.name} · uploaded` : shot.file.name;
    item.append(image, name);
    return item;
  }));
}

async function chooseScreenshots() {
  const input = dom('supportScreenshots');
  const files = [...input.files];
  if (screenshotProblem(files)) {
    input.value = '';
    state.screenshots = [];
    drawThumbnails();
    showStatus(SCREENSHOT_REFUSED, 'error');
    return;
  }
  state.screenshots = await Promise.all(files.map(async (file) => ({
    id: crypto.randomUUID(), file, dataUrl: await readDataUrl(file), uploaded: false,
  })));
  drawThumbnails();
}

async function preview() {
  const button = dom('supportPreviewButton');
  button.disabled = true;
  showStatus('Collecting diagnostics…');
  try {
    const record = await shell.backend.call('PreviewSupportReport');
    state.previewRequestId = record.request_id || '';
    dom('supportPreview').value = JSON.stringify(record, null, 2);
    showStatus('Review the diagnostic preview before sending.');
  } catch (error) {
    showStatus(error.message, 'error');
  } finally {
    button.disabled = false;
  }
}

function resetReport() {
  state.viewRequestId = crypto.randomUUID();
  state.previewRequestId = '';
  state.ticket = '';
  state.screenshots = [];
  dom('supportForm').reset();
  dom('supportPreview').value = '';
  drawThumbnails();
}

async function submit(event) {
  event.preventDefault();
  const form = dom('supportForm');
  if (!form.reportValidity()) return;
  const button = dom('supportSubmit');
  button.disabled = true;
  try {
    if (!state.ticket) {
      const built = reportPayload({
        includeDiagnostics: dom('supportIncludeDiagnostics').checked,
        previewText: dom('supportPreview').value,
        previewRequestId: state.previewRequestId,
        viewRequestId: state.viewRequestId,
        subject: dom('supportSubject').value,
        category: dom('supportCategory').value,
        note: dom('supportDescription').value,
      });
      if (built.error) {
        showStatus(built.error, 'error');
        return;
      }
      state.ticket = await shell.backend.call('SubmitSupportReport', built.payload);
    }
    showStatus(`Ticket ${state.ticket} created. Uploading selected screenshots…`);
    for (const shot of state.screenshots) {
      if (shot.uploaded) continue;
      await shell.backend.call('UploadSupportScreenshot', state.ticket, dataUrlBase64(shot.dataUrl), shot.id);
      shot.uploaded = true;
      drawThumbnails();
    }
    const reference = state.ticket;
    showStatus(`Ticket ${reference} is ready. Staff can reply here or in your linked Discord conversation.`);
    resetReport();
    await afterTicket(reference);
  } catch (error) {
    const saved = state.ticket ? ` Ticket ${state.ticket} is already saved. Retry to finish the uploads.` : '';
    showStatus(`${error.message}${saved}`, 'error');
  } finally {
    button.disabled = false;
  }
}

// `status(text, tone)` shows the view's status line; `opened(reference)`
// opens a new ticket's conversation and refreshes the list.
export function wireReport({ status, opened }) {
  showStatus = status;
  afterTicket = opened;
  dom('supportPreviewButton').addEventListener('click', () => {
    preview();
  });
  dom('supportScreenshots').addEventListener('change', () => {
    chooseScreenshots().catch((error) => showStatus(error.message, 'error'));
  });
  dom('supportForm').addEventListener('submit', submit);
}
