// Frame-rate benchmark of the studio's 3D preview in the real launcher
// window under software GL (Mesa llvmpipe on a virtual display, as the window
// tests run it):
//
//   TALVO_BUILD_DIR=build node bench/render/run.mjs --port 8443 --state-dir build/emulator-state \
//     [--windows 5] [--seconds 2] [--models 50]
//
// (`cmake --build build --target bench_render` runs exactly that with the
// build's connect-to port.) It starts a display, a private session bus and the
// services emulator, opens the launcher through WebKitWebDriver, signs in as
// the demo staff account and opens the model browser. First it opens
// `--models` models in a row and counts the WebGL contexts the page has made.
// Then it switches the preview's own "Spin" toggle on and measures, in
// alternating order, the 10,000-triangle model and the 6-triangle model 7 over
// `--windows` windows of `--seconds` each: frames copied into the preview per
// second, triangles drawn per frame, where a frame's time goes and which
// threads use the CPU meanwhile. Figures are reported, never asserted: the
// exit status only says whether everything ran. Every process it starts is
// ended and waited for, also when it fails or is interrupted.
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { parseArgs } from 'node:util';

import { makeHome } from '../../tests/support/launcher-tools.mjs';
import { startPrivateBus } from '../../tests/support/session-bus.mjs';
import { openLauncherWindow, screenshotDisplay, signInThroughWindow, waitFor } from '../../tests/support/window.mjs';
import { LARGE_MODEL_ID } from '../../tools/emulator/lib/studio-large-model.mjs';
import { MODEL_VARIANT_IDS } from '../../tools/emulator/lib/studio-model-fixtures.mjs';
import { DEMO_STAFF } from '../../tools/emulator/testkit/harness.mjs';
import { median } from '../startup/report.mjs';
import { cpuSample, cpuSpent } from './cpu-split.mjs';
import { installProbeScript, readProbeScript } from './page-probe.mjs';
import { printTable } from './report.mjs';
import { endGroups, processGroupsUnder, startDisplay, startEmulator } from './session.mjs';

const HOST = 'modelPreviewHost';
const GOAL_FPS = 30;
const SETTLE_MS = 500; // after a model is shown, before its window starts
const MODELS = [
  { id: LARGE_MODEL_ID, triangles: 10000, label: 'model 11, 10,000 triangles' },
  { id: MODEL_VARIANT_IDS.type3, triangles: 6, label: 'model 7, 6 triangles' },
];

const { values: options } = parseArgs({
  options: {
    port: { type: 'string' },
    'state-dir': { type: 'string' },
    windows: { type: 'string', default: '5' },
    seconds: { type: 'string', default: '2' },
    models: { type: 'string', default: '50' },
  },
});
const [windows, seconds, modelsInARow] = [options.windows, options.seconds, options.models].map(Number);
if (!(Number(options.port) > 0) || !options['state-dir'] || !(windows >= 1) || !(seconds > 0) || !(modelsInARow >= 1)) {
  console.error('usage: node run.mjs --port PORT --state-dir DIR [--windows 5] [--seconds 2] [--models 50]');
  process.exit(2);
}

// What the tests' `t.after` does, for a script: cleanups run last in, first
// out, once, whoever asks first (the end of the run or a signal). The
// process groups under this one are noted first, while the tree is whole
// (session.mjs).
const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
let groups = new Set();
let cleaning = null;
function cleanUp() {
  cleaning ??= (async () => {
    groups = processGroupsUnder(process.pid);
    while (cleanups.length) {
      try {
        await cleanups.pop()();
      } catch (error) {
        console.error(`clean-up: ${error.message}`);
      }
    }
  })();
  return cleaning;
}
let interrupted = false;
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    interrupted = true;
    cleanUp().finally(() => process.exit(130));
  });
}

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').trim();
const click = (driver, selector) => driver.executeScript('document.querySelector(arguments[0]).click()', selector);

// Opens model `id` from the list and waits until the browser and the preview
// have settled on it; resolves with the preview's counts line.
async function openModel(driver, id) {
  await click(driver, `#modelList [data-id="${id}"]`);
  const state = () => driver.executeScript(`
    const text = (selector) => document.querySelector(selector)?.textContent ?? null;
    return { title: text('#modelTitle'), status: text('#modelStatus'), preview: text('#${HOST} .model-preview-status'),
             counts: text('#${HOST} .model-preview-counts') };`);
  const settled = await waitFor(async () => {
    const now = await state();
    return now.title === `Model ${id}` && now.status !== 'Loading…' && now.preview !== 'Loading…' && now;
  }, { timeoutMs: 30000, what: `model ${id} to be shown` });
  return settled.counts;
}

// The preview in sight, as a user watching it would have it: a canvas
// scrolled out of the window is drawn but never composited onto the screen.
async function inSight(driver) {
  const canvas = `#${HOST} canvas`;
  await driver.executeScript("document.querySelector(arguments[0]).scrollIntoView({ block: 'center', behavior: 'instant' })", canvas);
  await waitFor(() => driver.executeScript(`const box = document.querySelector(arguments[0]).getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight && box.left >= 0 && box.right <= window.innerWidth`, canvas),
  { what: 'the 3D preview to be in sight' });
}

async function spinning(driver) {
  const toggle = `#${HOST} [data-toggle="spin"]`;
  const pressed = () => driver.executeScript('return document.querySelector(arguments[0]).getAttribute("aria-pressed")', toggle);
  if ((await pressed()) !== 'true') await click(driver, toggle);
  if ((await pressed()) !== 'true') throw new Error('the preview\'s Spin toggle did not switch on');
}

// One measuring window: the probe's counters and the CPU of every thread at
// both ends; the page's own clock gives the window's length.
async function measureWindow(driver) {
  const before = await driver.executeScript(readProbeScript(HOST));
  const cpuBefore = cpuSample(process.pid);
  await sleep(seconds * 1000);
  const after = await driver.executeScript(readProbeScript(HOST));
  const cpuAfter = cpuSample(process.pid);
  const elapsed = (after.now - before.now) / 1000;
  const delta = (name) => after[name] - before[name];
  const frames = delta('copies');
  return {
    elapsed,
    fps: frames / elapsed,
    callbacksPerSecond: delta('callbacks') / elapsed,
    trianglesPerFrame: frames ? delta('triangles') / frames : 0,
    drawCallsPerFrame: frames ? delta('drawCalls') / frames : 0,
    callbackMs: delta('callbacks') ? delta('callbackMs') / delta('callbacks') : 0,
    copyMs: frames ? delta('copyMs') / frames : 0,
    drawMs: frames ? delta('drawMs') / frames : 0,
    // The rest of a frame: three.js and the preview's own script.
    scriptMs: frames ? (delta('callbackMs') - delta('copyMs') - delta('drawMs')) / frames : 0,
    cpu: cpuSpent(cpuBefore, cpuAfter),
    canvas: after.canvas,
  };
}

function describeWindow(label, w) {
  return `${label.padEnd(28)} ${w.fps.toFixed(1).padStart(5)} frames/s (${w.callbacksPerSecond.toFixed(1)} animation callbacks/s), `
    + `${w.trianglesPerFrame.toFixed(0)} triangles and ${w.drawCallsPerFrame.toFixed(1)} draw calls a frame; `
    + `a frame ${w.callbackMs.toFixed(1)} ms: copy ${w.copyMs.toFixed(1)} ms, draw calls ${w.drawMs.toFixed(1)} ms, `
    + `script ${w.scriptMs.toFixed(1)} ms`;
}

// CPU of every measured window of one model, as a share of one core.
function printCpu(label, measured) {
  const totals = new Map();
  let elapsed = 0;
  for (const w of measured) {
    elapsed += w.elapsed;
    for (const { key, seconds: spent } of w.cpu) totals.set(key, (totals.get(key) ?? 0) + spent);
  }
  const lines = [...totals].sort((a, b) => b[1] - a[1]).filter(([, spent]) => spent / elapsed >= 0.01);
  const all = [...totals.values()].reduce((sum, spent) => sum + spent, 0);
  console.log(`\nCPU while ${label} spins (share of one core over ${elapsed.toFixed(1)} s; all listed threads: ${(100 * all / elapsed).toFixed(0)} %):`);
  for (const [key, spent] of lines) console.log(`  ${key.padEnd(36)} ${(100 * spent / elapsed).toFixed(1).padStart(5)} %`);
}

async function main() {
  console.log(`load average at the start: ${loadAverage()}`);
  const home = await makeHome(t);
  // After the driver's session has ended, before the home goes.
  t.after(() => endGroups(groups));
  const display = await startDisplay(home);
  const bus = await startPrivateBus(home);
  // Everything started from here on (the driver, the launcher, screenshots)
  // uses this display and bus.
  Object.assign(process.env, display, { DBUS_SESSION_BUS_ADDRESS: bus.address });
  await startEmulator(home, { port: Number(options.port), stateDir: options['state-dir'] });
  const { driver } = await openLauncherWindow(t, home);
  if (!(await driver.executeScript(installProbeScript(HOST)))) throw new Error('the measuring script was already there');
  await signInThroughWindow(driver, DEMO_STAFF);
  await click(driver, '.sidebar [data-view="model"]');
  await waitFor(() => driver.executeScript(`return document.querySelector('#modelList [data-id="${LARGE_MODEL_ID}"]') !== null`),
    { what: `model ${LARGE_MODEL_ID} in the list` });

  // Many models in a row through the one preview.
  const listed = await driver.executeScript("return [...document.querySelectorAll('#modelList [data-id]')].map((node) => Number(node.dataset.id))");
  const openStart = Date.now();
  for (let i = 0; i < modelsInARow; i += 1) await openModel(driver, listed[i % listed.length]);
  const openSeconds = (Date.now() - openStart) / 1000;
  const afterModels = await driver.executeScript(readProbeScript(HOST));
  // None seen would mean the renderer was made before the probe was in: no count.
  if (afterModels.contextsCreated === 0) throw new Error('the probe saw no WebGL context being made');
  console.log(`${modelsInARow} models opened in a row (cycling through ${listed.join(', ')}) in ${openSeconds.toFixed(1)} s: `
    + `${afterModels.contextsCreated} WebGL context(s) created, ${afterModels.contextsLive} live`);

  // The preview spinning, both models alternately (large first in odd
  // rounds, small first in even ones), after one warm-up window.
  const [large, small] = MODELS;
  const counts = await openModel(driver, large.id);
  if (!counts.includes(` ${large.triangles} t`)) throw new Error(`model ${large.id} shows "${counts}"`);
  await inSight(driver);
  await spinning(driver);
  await sleep(SETTLE_MS);
  console.log(describeWindow('warm-up, large', await measureWindow(driver)));
  const results = new Map(MODELS.map((model) => [model.id, []]));
  for (let round = 1; round <= windows; round += 1) {
    for (const model of round % 2 ? [large, small] : [small, large]) {
      const shown = await openModel(driver, model.id);
      if (!shown.includes(` ${model.triangles} t`)) throw new Error(`model ${model.id} shows "${shown}"`);
      await inSight(driver);
      await spinning(driver);
      await sleep(SETTLE_MS);
      const w = await measureWindow(driver);
      results.get(model.id).push(w);
      console.log(describeWindow(`round ${round}, ${model.id === large.id ? 'large' : 'small'}`, w));
    }
  }
  await openModel(driver, large.id);
  await inSight(driver);
  await sleep(SETTLE_MS);
  await screenshotDisplay('bench-render-large-model');
  const final = await driver.executeScript(readProbeScript(HOST));
  const loadAtEnd = loadAverage();

  const med = (id, name) => median(results.get(id).map((w) => w[name]));
  const canvas = results.get(large.id)[0].canvas;
  printTable(`3D preview spinning in the launcher window, software GL, ${canvas?.join(' × ')} pixel canvas `
    + `(medians of ${windows} windows of ${seconds} s; frames/s: higher is better)`, [
    { what: `preview frames/s, ${large.label}`, ours: med(large.id, 'fps'), reference: 'the goal rate', theirs: GOAL_FPS,
      unit: 'fps', goal: { ratio: 1, higherIsBetter: true, note: `≥ ${GOAL_FPS} fps` } },
    { what: `preview frames/s, ${large.label}`, ours: med(large.id, 'fps'), reference: `same preview, ${small.label}`,
      theirs: med(small.id, 'fps'), unit: 'fps', goal: null },
    { what: `triangles drawn a frame, ${large.label}`, ours: med(large.id, 'trianglesPerFrame'),
      reference: 'the model\'s triangles', theirs: large.triangles, unit: 'triangles', digits: 0, goal: null },
    { what: `frame time (animation callback), ${large.label}`, ours: med(large.id, 'callbackMs'),
      reference: `same, ${small.label}`, theirs: med(small.id, 'callbackMs'), unit: 'ms', goal: null },
    { what: `of which the copy into the preview, ${large.label}`, ours: med(large.id, 'copyMs'),
      reference: `same, ${small.label}`, theirs: med(small.id, 'copyMs'), unit: 'ms', goal: null },
    { what: `of which script (three.js and the preview), ${large.label}`, ours: med(large.id, 'scriptMs'),
      reference: `same, ${small.label}`, theirs: med(small.id, 'scriptMs'), unit: 'ms', goal: null },
    { what: `WebGL contexts made over ${modelsInARow} models in a row (${afterModels.contextsLive} live)`,
      ours: afterModels.contextsCreated, reference: 'the one shared renderer', theirs: 1, unit: 'contexts', digits: 0,
      goal: { ratio: 1, higherIsBetter: false, note: 'stays 1' } },
  ]);
  console.log(`\nWebGL contexts at the end: ${final.contextsCreated} created, ${final.contextsLive} live`);
  for (const model of MODELS) printCpu(model.label, results.get(model.id));
  console.log(`\nload average at the end: ${loadAtEnd}`);
}

let failed = false;
try {
  await main();
} catch (error) {
  failed = true;
  console.error(interrupted ? 'bench_render: interrupted' : `bench_render: ${error.stack ?? error.message}`);
} finally {
  await cleanUp();
}
process.exit(interrupted ? 130 : failed ? 1 : 0);
