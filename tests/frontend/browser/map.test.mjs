// The world map view against the fake backend, with the web origin's "/map"
// answered by Playwright: the status protocol with the map's frame (answers
// only from that frame and the web origin), the 45-second time-out on a fake
// clock and Reload starting a new wait, "Open in browser", and the page
// quality bar (axe in both schemes, text contrast, three window sizes).
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { applyScheme } from '../support/appearance.mjs';
import { seriousFindings } from '../support/axe.mjs';
import {
  STAFF, openDashboard, startBrowser, stopBrowser,
} from '../support/browser.mjs';
import { contrastShortfalls } from '../support/contrast.mjs';

before(startBrowser);
after(stopBrowser);

const MAP_URL = 'https://talvo.test/map';
const READY = 'Explore terrain, objects and NPCs';
const LOADING = 'Loading world map…';
const CONNECTING = 'Connecting to the world map…';
const UNAVAILABLE = 'World map unavailable';
const UNAVAILABLE_NOTICE = 'The map could not connect. Select Reload to try again.';

// The map page: counts the status requests it gets and answers each with
// `answer`, or stays silent without one.
function mapPage(answer) {
  const reply = answer ? `event.source.postMessage(${JSON.stringify(answer)}, event.origin);` : '';
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Map</title></head>
<body style="margin:0;background:#1d2b36;color:#fff"><p>Map</p><script>
window.requests = [];
window.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'talvo:map-status-request') return;
  window.requests.push(event.origin);
  ${reply}
});
</script></body></html>`;
}

function serveMap(answer) {
  return (page) => page.route(MAP_URL, (route) => route.fulfill({
    status: 200, contentType: 'text/html; charset=utf-8', body: mapPage(answer),
  }));
}

async function openMap(t, { answer = null, clock, setup } = {}) {
  const opened = await openDashboard(t, STAFF, { clock, setup, beforeLoad: serveMap(answer) });
  await opened.page.click('.sidebar [data-view="map"]');
  await opened.page.waitForSelector('#mapFrame', { state: 'attached' });
  return opened;
}

function mapView(page) {
  return page.evaluate(() => ({
    status: document.getElementById('mapStatus').textContent,
    notice: document.getElementById('mapNotice').classList.contains('hide') ? null : document.getElementById('mapNotice').textContent,
    frames: document.querySelectorAll('#mapStage iframe').length,
  }));
}

function waitForStatus(page, text) {
  return page.waitForFunction((expected) => document.getElementById('mapStatus').textContent === expected, text);
}

// The requests the map frame got so far, once it has loaded.
async function frameRequests(page) {
  const frame = await (await page.$('#mapFrame')).contentFrame();
  await frame.waitForFunction(() => Array.isArray(window.requests));
  return frame.evaluate(() => window.requests);
}

describe('world map frame', () => {
  it('frames the web origin\'s map as the view asks and shows it ready once it answers', async (t) => {
    const { page, errors } = await openMap(t, { answer: { type: 'talvo:map-status', state: 'ready', progress: 100 } });
    await waitForStatus(page, READY);
    assert.deepEqual(await mapView(page), { status: READY, notice: null, frames: 1 });
    const frame = await page.evaluate(() => {
      const element = document.getElementById('mapFrame');
      return {
        src: element.src, title: element.title, sandbox: element.getAttribute('sandbox'),
        allow: element.getAttribute('allow'), referrerPolicy: element.referrerPolicy,
      };
    });
    assert.deepEqual(frame, {
      src: MAP_URL, title: 'Talvo World Map', sandbox: 'allow-scripts allow-same-origin allow-pointer-lock',
      allow: 'cross-origin-isolated; fullscreen', referrerPolicy: 'origin',
    });
    // The page's own origin asked (the target origin let the message through).
    const origins = await frameRequests(page);
    assert.ok(origins.length >= 1);
    assert.equal(new Set(origins).size, 1);
    assert.match(origins[0], /^http:\/\/127\.0\.0\.1:/);
    assert.deepEqual(errors, []);
  });

  it('shows the loading progress, clamped and rounded, and the map\'s error', async (t) => {
    const loading = await openMap(t, { answer: { type: 'talvo:map-status', state: 'loading', progress: 42.5 } });
    await waitForStatus(loading.page, `${LOADING} 43%`);
    assert.equal((await mapView(loading.page)).notice, null);
    const failed = await openMap(t, { answer: { type: 'talvo:map-status', state: 'error', progress: 0 } });
    await waitForStatus(failed.page, 'Map could not load. Use the map’s Retry button or select Reload.');
  });
});

describe('world map time-out', () => {
  it('shows the unavailable state 45 s after a silent frame, ignores answers from elsewhere, and waits again after Reload', async (t) => {
    const { page } = await openMap(t, { clock: 'paused' });
    await frameRequests(page); // the frame has loaded
    assert.deepEqual(await mapView(page), { status: LOADING, notice: CONNECTING, frames: 1 });
    // A status message from the launcher's page itself is no answer of the map.
    await page.evaluate(() => window.postMessage({ type: 'talvo:map-status', state: 'ready', progress: 100 }, '*'));
    await page.clock.runFor(44_000);
    assert.deepEqual(await mapView(page), { status: LOADING, notice: CONNECTING, frames: 1 });
    const asked = (await frameRequests(page)).length;
    assert.ok(asked >= 44, `the view asked ${asked} times in 44 seconds`);
    await page.clock.runFor(1_000);
    await waitForStatus(page, UNAVAILABLE);
    assert.deepEqual(await mapView(page), { status: UNAVAILABLE, notice: UNAVAILABLE_NOTICE, frames: 1 });
    // The view stops asking once it gave up.
    const afterTimeout = (await frameRequests(page)).length;
    await page.clock.runFor(5_000);
    assert.equal((await frameRequests(page)).length, afterTimeout);

    await page.click('#mapReload');
    assert.deepEqual(await mapView(page), { status: LOADING, notice: CONNECTING, frames: 1 });
    await frameRequests(page); // the new frame has loaded
    await page.clock.runFor(44_000);
    assert.equal((await mapView(page)).status, LOADING);
    await page.clock.runFor(1_000);
    await waitForStatus(page, UNAVAILABLE);
  });
});

describe('open in browser', () => {
  it('opens the map page through the launcher and says so when that fails', async (t) => {
    const { page, callsTo } = await openMap(t, { answer: { type: 'talvo:map-status', state: 'ready' } });
    await page.click('#mapOpenBrowser');
    await page.waitForFunction(() => window.talvoFake.callsTo('OpenExternal').length === 1);
    assert.deepEqual(await callsTo('OpenExternal'), [[MAP_URL]]);
    assert.equal(await page.isVisible('#mapMessage'), false);
    await page.evaluate(() => window.talvoFake.fail('OpenExternal', 'open external: xdg-open failed'));
    await page.click('#mapOpenBrowser');
    await page.waitForSelector('#mapMessage:not(.hide)');
    assert.equal(await page.locator('#mapMessage').innerText(), 'Could not open the world map in your browser. Try again.');
  });
});

describe('world map page quality', () => {
  it('finds nothing serious in both schemes, keeps its contrasts and fits three window sizes', async (t) => {
    const opened = await openMap(t, { answer: { type: 'talvo:map-status', state: 'ready', progress: 100 } });
    const { page, screenshot } = opened;
    await waitForStatus(page, READY);
    const findings = [];
    for (const scheme of ['dark', 'light']) {
      await applyScheme(page, scheme);
      findings.push(...(await seriousFindings(page)).map((finding) => `${scheme}: ${finding}`));
      for (const [width, height] of [[1024, 700], [1280, 800], [1920, 1080]]) {
        await page.setViewportSize({ width, height });
        const fit = await page.evaluate(() => {
          const view = document.querySelector('section.view[data-view="map"]');
          const stage = document.getElementById('mapStage').getBoundingClientRect();
          const main = view.closest('main').getBoundingClientRect();
          return { overflowX: view.scrollWidth > view.clientWidth, stageInside: stage.right <= main.right + 0.5, stageHeight: stage.height };
        });
        assert.deepEqual({ ...fit, stageHeight: fit.stageHeight >= 300 }, { overflowX: false, stageInside: true, stageHeight: true },
          `${scheme} ${width}x${height}`);
        await screenshot(`page-map-ready-${scheme}-${width}x${height}`);
      }
      await page.setViewportSize({ width: 1024, height: 700 });
    }
    assert.deepEqual(findings, []);
    const checks = [
      { what: 'Reload button text', selector: '#mapReload', property: 'color', behind: 'main.main', minimum: 4.5 },
      { what: 'status text', selector: '#mapStatus', property: 'color', behind: 'main.main', minimum: 4.5 },
    ];
    assert.deepEqual(await contrastShortfalls(page, checks), []);
  });

  it('keeps the unavailable notice readable on the map stage', async (t) => {
    const { page } = await openMap(t, { clock: 'paused' });
    await frameRequests(page);
    await page.clock.runFor(45_000);
    await waitForStatus(page, UNAVAILABLE);
    await page.clock.resume(); // axe and the scheme change wait on timers and frames
    const checks = [{ what: 'unavailable notice', selector: '#mapNotice', property: 'color', behind: '#mapStage', minimum: 4.5 }];
    assert.deepEqual(await contrastShortfalls(page, checks), []);
    assert.deepEqual(await seriousFindings(page), []);
  });
});
