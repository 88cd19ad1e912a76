// The world map view: the web site's map page in a frame, asked for its
// status every second until it answers; no answer within the time-out (or a
// frame that fails to load) shows the unavailable state. Reload replaces the
// frame and starts over.
import { webOrigin } from '../build-settings.js';
import { dom, logFailure, setText, shell } from '../shell-state.js';
import {
  ANSWER_TIMEOUT_MS, CONNECTING_NOTICE, LOADING_TEXT, NO_LAUNCHER_TEXT, OPEN_FAILED_TEXT, POLL_INTERVAL_MS,
  STATUS_REQUEST, UNAVAILABLE_NOTICE, UNAVAILABLE_TEXT, isMapAnswer, mapUrl, statusText,
} from './map-rules.js';

// One load of the frame at a time; Reload ends the current one first.
let current = null;

function showNotice(text) {
  const notice = dom('mapNotice');
  if (!notice) return;
  notice.textContent = text;
  notice.classList.toggle('hide', !text);
}

function showState(state) {
  dom('mapStage')?.setAttribute('data-state', state);
}

function makeFrame() {
  const frame = document.createElement('iframe');
  frame.className = 'map-frame';
  frame.id = 'mapFrame';
  frame.title = 'Talvo World Map';
  frame.setAttribute('sandbox', 'allow-scripts allow-same-origin allow-pointer-lock');
  frame.setAttribute('allow', 'cross-origin-isolated; fullscreen');
  frame.referrerPolicy = 'origin';
  frame.src = mapUrl(webOrigin);
  return frame;
}

function startLoad() {
  current?.stop();
  const frame = makeFrame();
  let poll = 0;
  let timeout = 0;
  const ask = () => frame.contentWindow?.postMessage(STATUS_REQUEST, webOrigin);
  const quiet = () => {
    clearInterval(poll);
    clearTimeout(timeout);
  };
  const unavailable = () => {
    quiet();
    setText('mapStatus', UNAVAILABLE_TEXT);
    showNotice(UNAVAILABLE_NOTICE);
    showState('unavailable');
  };
  const onMessage = (event) => {
    if (!isMapAnswer(event, webOrigin, frame.contentWindow)) return;
    const text = statusText(event.data);
    if (text === null) return;
    quiet();
    showNotice('');
    setText('mapStatus', text);
    showState(event.data.state);
  };
  window.addEventListener('message', onMessage);
  frame.addEventListener('load', ask);
  frame.addEventListener('error', unavailable);
  setText('mapStatus', LOADING_TEXT);
  showNotice(CONNECTING_NOTICE);
  showState('connecting');
  poll = setInterval(ask, POLL_INTERVAL_MS);
  timeout = setTimeout(unavailable, ANSWER_TIMEOUT_MS);
  dom('mapStage').querySelector('.map-frame')?.remove();
  dom('mapStage').append(frame);
  current = {
    stop() {
      quiet();
      window.removeEventListener('message', onMessage);
    },
  };
}

async function openInBrowser() {
  setText('mapMessage', '');
  dom('mapMessage')?.classList.add('hide');
  let text = '';
  if (!shell.backend) {
    text = NO_LAUNCHER_TEXT;
  } else {
    try {
      await shell.backend.call('OpenExternal', mapUrl(webOrigin));
    } catch (error) {
      logFailure('OpenExternal')(error);
      text = OPEN_FAILED_TEXT;
    }
  }
  setText('mapMessage', text);
  dom('mapMessage')?.classList.toggle('hide', !text);
}

export function startMap() {
  dom('mapReload')?.addEventListener('click', startLoad);
  dom('mapOpenBrowser')?.addEventListener('click', openInBrowser);
  startLoad();
}

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  startMap();
}
