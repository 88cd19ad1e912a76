// A started program's process tree as /proc shows it: which processes descend
// from it, how much memory they hold together, and how to end them all.
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

// State and parent of a process, or null once it ended. The command name in
// parentheses may itself hold blanks and ")"; the fields after the last ")"
// are fixed.
function processStat(pid) {
  let stat;
  try {
    stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return null;
  }
  const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { state, ppid: Number(ppid) };
}

// A zombie has ended; it only waits for its parent to collect it.
function running(pid) {
  const stat = processStat(pid);
  return stat !== null && stat.state !== 'Z';
}

// The root and all its running descendants (WebKit's web and network
// processes, helpers the program starts). This kernel has no
// /proc/PID/task/TID/children, so children are found by a scan of /proc
// (about 2 ms with 70 processes).
export function processTree(root) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = processStat(name);
    if (stat !== null && stat.state !== 'Z') parents.set(Number(name), stat.ppid);
  }
  if (!parents.has(root)) return [];
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

function kbField(text, name) {
  return Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
}

function sumOver(pids, file, read) {
  let total = 0;
  for (const pid of pids) {
    try {
      total += read(fs.readFileSync(`/proc/${pid}/${file}`, 'utf8'));
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

// Sum of resident memory in kB, from counters the kernel keeps: cheap enough
// to read every few milliseconds without slowing the programs being timed.
export function rssKb(pids) {
  return sumOver(pids, 'status', (text) => kbField(text, 'VmRSS'));
}

// Sum of proportional set sizes in kB. PSS splits each shared page among the
// processes that map it, so the WebKit libraries that all three processes map
// count once, not three times. The kernel walks every page table to compute
// it (about 8 ms for a WebKit tree), which is why callers use it sparingly.
export function pssKb(pids) {
  return pssSplitKb(pids).total;
}

// The same walk, split: `anon` is the part in anonymous memory (heaps, the
// JavaScript engine, decoded images). The file-backed rest is mostly shared
// library code, whose share moves with every other WebKit program running on
// the machine at the time; the anonymous part does not, so it is the figure
// to compare two builds by on a shared machine.
export function pssSplitKb(pids) {
  let anon = 0;
  const total = sumOver(pids, 'smaps_rollup', (text) => {
    anon += kbField(text, 'Pss_Anon');
    return kbField(text, 'Pss');
  });
  return { total, anon };
}

function signal(pids, sig) {
  for (const pid of pids) {
    try {
      process.kill(pid, sig);
    } catch {
      // already gone
    }
  }
}

// Waits on the pids themselves: once the root ends, its children belong to
// another parent and no longer show up in its tree.
async function waitGone(pids, ms) {
  for (let waited = 0; waited < ms; waited += 20) {
    if (!pids.some(running)) return true;
    await sleep(20);
  }
  return !pids.some(running);
}

// Ends the tree: a polite SIGTERM first, SIGKILL for what still runs after the
// grace time. The program was started in its own process group, so the group
// signal also reaches helpers that lost their parent link. Resolves to whether
// everything ended, once it has, so the next run does not share the CPU with
// this one's exit.
export async function endTree(root, graceMs = 2000) {
  const pids = processTree(root);
  signal(pids, 'SIGTERM');
  signal([-root], 'SIGTERM');
  if (await waitGone(pids, graceMs)) return true;
  signal(pids, 'SIGKILL');
  signal([-root], 'SIGKILL');
  return waitGone(pids, graceMs);
}
