// The benchmark's summary table: medians of both programs, the launcher's
// ratio to the reference and how it compares with the goal.

// Medians, not means: one run slowed by another job on the machine should not
// move the figure.
export function median(values) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const rows = [
  { label: 'first call (ms)', value: (r) => r.firstCallMs, goal: 1.15 },
  { label: 'peak PSS (MB)', value: (r) => r.peakPssKb / 1024, goal: 1.1 },
  // The anonymous part of PSS, steady whatever else runs (process_tree.mjs):
  // the figure to compare builds by.
  { label: 'peak anon PSS (MB)', value: (r) => r.peakAnonPssKb / 1024, goal: null },
  // RSS counts shared libraries once per process; shown for comparison with
  // other tools, the goal applies to PSS.
  { label: 'peak RSS (MB)', value: (r) => r.peakRssKb / 1024, goal: null },
];

// `names` labels the two columns (defaults "reference" and "launcher");
// `goals: false` leaves the goal out, for a launcher measured against
// another build of itself.
export function printReport(reference, launcher, names = {}) {
  const { reference: referenceName = 'reference', launcher: launcherName = 'launcher', goals = true } = names;
  const cells = [['', referenceName, launcherName, 'ratio', 'goal', 'result']];
  for (const row of rows) {
    const ref = median(reference.map(row.value));
    const own = median(launcher.map(row.value));
    const ratio = ref && own !== null ? own / ref : null;
    let verdict = '';
    const goal = goals ? row.goal : null;
    if (goal !== null) verdict = ratio === null ? 'NO DATA' : ratio <= goal ? 'PASS' : 'ABOVE GOAL';
    cells.push([
      row.label,
      ref === null ? '-' : ref.toFixed(1),
      own === null ? '-' : own.toFixed(1),
      ratio === null ? '-' : `${ratio.toFixed(2)}x`,
      goal === null ? '-' : `<= ${goal.toFixed(2)}x`,
      verdict,
    ]);
  }
  const widths = cells[0].map((_, column) => Math.max(...cells.map((line) => line[column].length)));
  console.log(`\nmedians of ${reference.length} ${referenceName} and ${launcher.length} ${launcherName} runs`);
  for (const line of cells) {
    console.log(line.map((cell, column) => (column === 0 ? cell.padEnd(widths[column]) : cell.padStart(widths[column]))).join('  '));
  }
}
