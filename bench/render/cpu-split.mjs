// Where the CPU goes while the preview spins: the CPU time of every thread
// under a process (here the benchmark itself, so the display server, the
// launcher and its WebKit processes, the driver and the emulator), grouped by
// process and thread name. Mesa's llvmpipe rasterises on threads named
// "llvmpipe-N" inside the process that owns the GL context, so their share
// against the main thread's tells GL work from script work.
import fs from 'node:fs';

import { processTree } from '../startup/process_tree.mjs';

const TICKS_PER_SECOND = 100; // the kernel's USER_HZ

// Name and user + system ticks from a /proc stat line; the name in
// parentheses may hold blanks and ")", the fields after the last ")" are fixed.
function readStat(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch {
    return null; // ended meanwhile
  }
  const close = text.lastIndexOf(')');
  const fields = text.slice(close + 2).split(' ');
  return { name: text.slice(text.indexOf('(') + 1, close), ticks: Number(fields[11]) + Number(fields[12]) };
}

// Thread numbers differ between runs; "llvmpipe-0" and "llvmpipe-1" add up.
const threadGroup = (name) => name.replace(/\d+$/, '#');

// Ticks so far per "process: thread" (the main thread is "main").
export function cpuSample(root) {
  const sample = new Map();
  for (const pid of processTree(root)) {
    const process = readStat(`/proc/${pid}/stat`);
    if (!process) continue;
    let threads = [];
    try {
      threads = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of threads) {
      const thread = readStat(`/proc/${pid}/task/${tid}/stat`);
      if (!thread) continue;
      const key = `${process.name}: ${Number(tid) === pid ? 'main' : threadGroup(thread.name)}`;
      sample.set(key, (sample.get(key) ?? 0) + thread.ticks);
    }
  }
  return sample;
}

// CPU seconds per key between two samples, largest first, keys under
// `minimum` seconds left out.
export function cpuSpent(before, after, minimum = 0.01) {
  return [...after].map(([key, ticks]) => ({ key, seconds: (ticks - (before.get(key) ?? 0)) / TICKS_PER_SECOND }))
    .filter((entry) => entry.seconds >= minimum)
    .sort((a, b) => b.seconds - a.seconds);
}
