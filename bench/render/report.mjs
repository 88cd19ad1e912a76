// The benchmark's table in the shape every benchmark prints (bench/bench_table.h):
// Launcher | Median | Reference | Median | Ratio | Goal, as Markdown.

// row: { what, ours, reference, theirs, unit, digits = 1, goal: null | { ratio, higherIsBetter, note } }
// The ratio is always ours / theirs: a ceiling for costs, a floor for rates.
export function printTable(title, rows) {
  const figure = (value, row) => `${value.toFixed(row.digits ?? 1)} ${row.unit}`;
  console.log(`\n${title}\n`);
  console.log('| Launcher | Median | Reference | Median | Ratio | Goal |');
  console.log('|---|---|---|---|---|---|');
  for (const row of rows) {
    const ratio = row.theirs > 0 ? row.ours / row.theirs : 0;
    let goal = 'reported only';
    if (row.goal) {
      const { ratio: wanted, higherIsBetter, note } = row.goal;
      const met = higherIsBetter ? ratio >= wanted : ratio <= wanted;
      goal = `${higherIsBetter ? '≥' : '≤'} ${wanted.toFixed(2)}x${note ? ` (${note})` : ''} — ${met ? 'met' : 'missed'}`;
    }
    console.log(`| ${row.what} | ${figure(row.ours, row)} | ${row.reference} | ${figure(row.theirs, row)} | ${ratio.toFixed(2)}x | ${goal} |`);
  }
}
