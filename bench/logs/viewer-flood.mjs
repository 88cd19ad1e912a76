// The log viewer during a flood: 100,000 client-log lines arrive while the
// view polls (the page in Chromium against the fake native side, as the page
// tests run it). Reports, as a Markdown table, the lines the pane holds
// against its cap, the page's JavaScript heap before and after, the frame
// intervals while the flood runs, and how long a click on "Pause" takes to
// show. Figures are reported, never asserted.
//
//   node bench/logs/viewer-flood.mjs [--lines N]
/* global window, document, requestAnimationFrame */
import { STAFF, openDashboard, startBrowser, stopBrowser } from '../../tests/frontend/support/browser.mjs';

const lines = Number(process.argv[process.argv.indexOf('--lines') + 1]) || 100000;
const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };

function fakeGrowingLog() {
  window.floodText = '';
  window.floodBytes = 0;
  window.talvoFake.answer('GetClientLogDelta', (path, offset) => {
    const text = window.floodText;
    const from = offset > 0 && offset <= window.floodBytes ? offset : 0;
    // Bytes and characters are the same here: the flood is ASCII.
    return {
      path: '/bench/session-latest.txt', source: 'session-latest.txt', content: text.slice(from), size: text.length,
      modified_at: '2026-12-16T10:00:00Z', from_offset: from, to_offset: text.length, full_reset: from === 0,
    };
  });
  window.talvoFake.answer('GetLauncherLogDelta', () => ({ path: '', content: '', size: 0, to_offset: 0 }));
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? 0;
};

await startBrowser();
try {
  const { page } = await openDashboard(t, STAFF, { setup: fakeGrowingLog });
  await page.click('.sidebar [data-view="client-logs"]');
  await page.waitForSelector('#logsList');
  const heapBefore = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? 0);
  // The writer: 2,000 lines every 40 ms until the flood is out; frame
  // intervals recorded meanwhile.
  const result = await page.evaluate((total) => new Promise((resolve) => {
    const frames = [];
    let last = performance.now();
    let written = 0;
    const frame = (now) => {
      frames.push(now - last);
      last = now;
      if (!done) requestAnimationFrame(frame);
    };
    let done = false;
    requestAnimationFrame(frame);
    const started = performance.now();
    const writer = setInterval(() => {
      let chunk = '';
      for (let i = 0; i < 2000 && written < total; i += 1, written += 1) {
        chunk += `2026-12-16T10:00:00.000Z [render] ${written % 10 ? 'INFO' : 'WARN'} flood line ${written}\n`;
      }
      window.floodText += chunk;
      window.floodBytes = window.floodText.length;
      if (written >= total) {
        clearInterval(writer);
        // Two more polls take the rest in.
        setTimeout(() => {
          done = true;
          resolve({ frames, seconds: (performance.now() - started) / 1000 });
        }, 4500);
      }
    }, 40);
  }), lines);
  const held = await page.evaluate(() => document.getElementById('logsStatus').textContent);
  const clickStart = Date.now();
  await page.click('#logsPause');
  await page.waitForFunction(() => document.getElementById('logsStatus').textContent.startsWith('Paused'));
  const pauseMs = Date.now() - clickStart;
  const heapAfter = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? 0);
  const mib = (bytes) => (bytes / 1048576).toFixed(1);
  console.log(`\nLog viewer during a flood of ${lines.toLocaleString('en')} lines (${result.seconds.toFixed(1)} s)\n`);
  console.log('| Figure | Value |');
  console.log('|---|---|');
  console.log(`| status after the flood | ${held} |`);
  console.log(`| pane cap | 50,000 lines |`);
  console.log(`| JS heap before / after | ${mib(heapBefore)} MiB / ${mib(heapAfter)} MiB |`);
  console.log(`| frame interval median / p95 / max | ${percentile(result.frames, 50).toFixed(1)} / ${percentile(result.frames, 95).toFixed(1)} / ${Math.max(...result.frames).toFixed(1)} ms |`);
  console.log(`| click on Pause to "Paused" shown | ${pauseMs} ms |`);
} finally {
  for (const cleanup of cleanups.reverse()) await cleanup();
  await stopBrowser();
}
