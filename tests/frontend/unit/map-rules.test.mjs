import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  ERROR_TEXT, LOADING_TEXT, READY_TEXT, isMapAnswer, mapUrl, statusText,
} from '../../../frontend/js/map/map-rules.js';

const WEB = 'https://talvo.test';
const frame = { name: 'the map frame' };
const status = { type: 'talvo:map-status', state: 'ready', progress: 100 };

describe('map answers', () => {
  it('accept only the status message from the web origin and from the view\'s own frame', () => {
    const cases = [
      [{ origin: WEB, source: frame, data: status }, true],
      [{ origin: 'https://evil.test', source: frame, data: status }, false],
      [{ origin: 'http://talvo.test', source: frame, data: status }, false],
      [{ origin: 'https://talvo.test:8443', source: frame, data: status }, false],
      [{ origin: 'null', source: frame, data: status }, false],
      [{ origin: WEB, source: { name: 'another frame' }, data: status }, false],
      [{ origin: WEB, source: null, data: status }, false],
      [{ origin: WEB, source: frame, data: { ...status, type: 'talvo:map-status-request' } }, false],
      [{ origin: WEB, source: frame, data: 'talvo:map-status' }, false],
      [{ origin: WEB, source: frame, data: null }, false],
    ];
    for (const [event, accepted] of cases) assert.equal(isMapAnswer(event, WEB, frame), accepted, JSON.stringify(event));
    assert.equal(isMapAnswer({ origin: WEB, source: undefined, data: status }, WEB, undefined), false);
  });

  it('show the state, with the loading progress clamped and rounded', () => {
    const cases = [
      [{ state: 'ready' }, READY_TEXT],
      [{ state: 'error', progress: 50 }, ERROR_TEXT],
      [{ state: 'loading', progress: 42.5 }, `${LOADING_TEXT} 43%`],
      [{ state: 'loading', progress: 0.4 }, LOADING_TEXT],
      [{ state: 'loading', progress: 0 }, LOADING_TEXT],
      [{ state: 'loading' }, LOADING_TEXT],
      [{ state: 'loading', progress: 'lots' }, LOADING_TEXT],
      [{ state: 'loading', progress: 250 }, `${LOADING_TEXT} 100%`],
      [{ state: 'loading', progress: -5 }, LOADING_TEXT],
      [{ state: 'loading', progress: '7' }, `${LOADING_TEXT} 7%`],
      [{ state: 'finished' }, null],
    ];
    for (const [data, text] of cases) assert.equal(statusText(data), text, JSON.stringify(data));
  });

  it('find the map at the web origin\'s /map', () => {
    assert.equal(mapUrl(WEB), 'https://talvo.test/map');
  });
});
