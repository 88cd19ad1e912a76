// Start-up benchmark: the launcher against the bare reference web view.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
//     node bench/startup/run.mjs --reference build/bench/bench_reference_webview \
//                                --launcher build/app/talvo-launcher [--runs 7]
//                                [--baseline /path/to/an/older/talvo-launcher]
//
// (`cmake --build build --target bench_startup` runs exactly that.) Both
// programs run alternately in the same display and bus session, each round
// starting with the next one in turn, after one warm-up each, so disk
// caches, the accessibility bus and machine load treat them alike. Each run
// gets a fresh HOME, so neither finds the caches or data of an earlier run.
// Figures are reported, never asserted: the exit status only says whether
// every run worked.
//
// --baseline adds a third program to the same loop: another launcher binary
// (a copy of the build before a change), started like the launcher and in
// turn with the other two. Its table puts the change beside the old build in
// one paired run, which says more on a shared machine than two runs taken
// minutes apart.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { parseArgs } from 'node:util';

import { endTree, processTree, pssSplitKb, rssKb } from './process_tree.mjs';
import { printReport } from './report.mjs';

const pollMs = 2; // resolution of the first-call time
const sampleMs = 20; // memory sampling period
const settleMs = 2000; // memory is watched this long after the first call
const firstCallTimeoutMs = 30000;

const { values: options } = parseArgs({
  options: {
    reference: { type: 'string' },
    launcher: { type: 'string' },
    baseline: { type: 'string' },
    runs: { type: 'string', default: '7' },
  },
});
const runs = Number(options.runs);
if (!options.reference || !options.launcher || !(runs >= 1)) {
  console.error('usage: node run.mjs --reference PATH --launcher PATH [--baseline PATH] [--runs N]');
  process.exit(2);
}
if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS) {
  console.error('run.mjs: needs a display and a session bus (run it under xvfb-run and dbus-run-session)');
  process.exit(2);
}

// Each program says "my page called native code" by appending a line to a
// file; these name the file (under the run's HOME) and the line.
const programs = [
  {
    name: 'reference',
    args: (home) => [options.reference, path.join(home, 'marker')],
    marker: (home) => path.join(home, 'marker'),
    line: 'reference: first page call',
  },
  {
    name: 'launcher',
    args: () => [options.launcher],
    marker: (home) => path.join(home, 'Talvo', 'launcher.log'),
    line: 'shell: first page call Version',
  },
];
if (options.baseline) {
  programs.push({ ...programs[1], name: 'baseline', args: () => [options.baseline] });
}

// The run's HOME decides where both programs (and WebKit) keep their files;
// the XDG overrides would send some of them elsewhere.
function runEnvironment(home) {
  const env = { ...process.env, HOME: home };
  for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME', 'WEBKIT_INSPECTOR_SERVER']) {
    delete env[name];
  }
  return env;
}

// True once the file holds the line. The launcher logs other start-up lines
// too, so the text matters, not the file's existence; it is read only when
// its size changed. A plain stat poll rather than fs.watch: the launcher's log
// directory does not exist when the run starts, and a watch event would reach
// us through the same event loop as this poll anyway.
function markerWatch(file, line) {
  let size = 0;
  return () => {
    const stat = fs.statSync(file, { throwIfNoEntry: false });
    if (!stat || stat.size === size) return false;
    size = stat.size;
    return fs.readFileSync(file, 'utf8').includes(line);
  };
}

// One start of one program: time to the first native call and peak memory.
// RSS is sampled from the start; PSS, which costs the kernel a page-table walk
// per sample, only in the settle window after the first call, so sampling does
// not slow the start being timed. Memory peaks in that window anyway, once the
// page has loaded (for both programs RSS is still rising at the first call).
async function runOnce(program) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-bench-'));
  const [command, ...args] = program.args(home);
  const seen = markerWatch(program.marker(home), program.line);
  let stderr = '';
  let exit = null;
  const started = performance.now();
  // Its own process group, so the whole tree can be ended by its id.
  const child = spawn(command, args, { env: runEnvironment(home), detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderr.on('data', (chunk) => {
    stderr = (stderr + chunk).slice(-2000);
  });
  child.on('error', (error) => (exit = error.message));
  child.on('exit', (code, sig) => (exit = `exited (${sig ?? code})`));

  const result = { firstCallMs: null, peakPssKb: 0, peakAnonPssKb: 0, peakRssKb: 0, processes: 0, error: null };
  let nextSample = 0;
  try {
    for (;;) {
      const now = performance.now() - started;
      if (result.firstCallMs === null && seen()) result.firstCallMs = now;
      if (now >= nextSample && child.pid) {
        const tree = processTree(child.pid);
        result.processes = Math.max(result.processes, tree.length);
        result.peakRssKb = Math.max(result.peakRssKb, rssKb(tree));
        if (result.firstCallMs !== null) {
          const pss = pssSplitKb(tree);
          result.peakPssKb = Math.max(result.peakPssKb, pss.total);
          result.peakAnonPssKb = Math.max(result.peakAnonPssKb, pss.anon);
        }
        nextSample = now + sampleMs;
      }
      if (exit !== null) {
        result.error = `${exit} before ${result.firstCallMs === null ? 'the first call' : 'the end of the run'}`;
        break;
      }
      if (result.firstCallMs === null && now > firstCallTimeoutMs) {
        result.error = `no first call within ${firstCallTimeoutMs} ms`;
        break;
      }
      if (result.firstCallMs !== null && now >= result.firstCallMs + settleMs) break;
      await sleep(pollMs);
    }
  } finally {
    if (child.pid && !(await endTree(child.pid))) result.error ??= 'its processes did not end';
    fs.rmSync(home, { recursive: true, force: true });
  }
  if (result.error && stderr) result.error += `\n${stderr.trimEnd()}`;
  return result;
}

function describe(result) {
  if (result.error) return `FAILED: ${result.error}`;
  const mb = (kb) => (kb / 1024).toFixed(1);
  return `first call ${result.firstCallMs.toFixed(0)} ms, peak PSS ${mb(result.peakPssKb)} MB ` +
    `(anonymous ${mb(result.peakAnonPssKb)} MB), ` +
    `peak RSS ${mb(result.peakRssKb)} MB, ${result.processes} processes`;
}

const results = new Map(programs.map((program) => [program.name, []]));
let failed = false;
for (let round = 0; round <= runs; round++) {
  // Each round starts with the next program in turn, so no program always
  // runs right after the same other one (whose exit and left-over work in
  // the session's services it would otherwise always share).
  const order = programs.map((_, i) => programs[(i + round) % programs.length]);
  for (const program of order) {
    const result = await runOnce(program);
    failed ||= result.error !== null;
    const label = round === 0 ? 'warm-up' : `run ${round}`;
    console.log(`${program.name.padEnd(9)} ${label.padEnd(7)} ${describe(result)}`);
    if (round > 0 && !result.error) results.get(program.name).push(result);
  }
}
printReport(results.get('reference'), results.get('launcher'));
if (options.baseline) {
  printReport(results.get('baseline'), results.get('launcher'), { reference: 'baseline', goals: false });
  printReport(results.get('reference'), results.get('baseline'), { launcher: 'baseline' });
}
process.exit(failed ? 1 : 0);
