// Model decoding benchmark: how many 65,535-triangle models the page's
// decoder reads per second, and how long the 65,536-entry HSL palette takes
// to build (the page builds it once, on first use; the goal is 50 ms or
// less). Figures are reported, never asserted:
//   node bench/decode/decode.mjs [--seconds 3]
import { performance } from 'node:perf_hooks';

import { parseModel } from '../../frontend/js/studio/model/model-codec.js';
import { buildHslPalette, hslToRgb } from '../../frontend/js/studio/model/model-palette.js';
import { encodeModel } from '../../tests/support/model-encoder.mjs';

const TRIANGLES = 65535;

// A height field of 182 × 182 vertices gives 65,522 triangles; the last 13
// repeat the last ones so the model holds exactly 65,535.
function bigModelDesign(format) {
  const side = 182;
  const vertices = [];
  for (let row = 0; row < side; row += 1) {
    for (let column = 0; column < side; column += 1) {
      vertices.push([column * 8, Math.round(40 * Math.sin(row / 9) * Math.cos(column / 7)), row * 8]);
    }
  }
  const triangles = [];
  for (let row = 0; row + 1 < side; row += 1) {
    for (let column = 0; column + 1 < side; column += 1) {
      const a = row * side + column;
      triangles.push([a, a + 1, a + side], [a + 1, a + side + 1, a + side]);
    }
  }
  const tail = triangles.length - 1;
  for (let i = 0; triangles.length < TRIANGLES; i += 1) triangles.push(triangles[tail - i]);
  return {
    format,
    vertices,
    triangles,
    colours: triangles.map((_, i) => (i * 97) & 0xffff),
    priority: 255,
    priorities: triangles.map((_, i) => i & 15),
    triangleSkins: triangles.map((_, i) => i & 31),
    vertexSkins: vertices.map((_, i) => i & 63),
  };
}

function argument(name, fallback) {
  const index = process.argv.indexOf(name);
  return index > 0 ? Number(process.argv[index + 1]) : fallback;
}

const seconds = argument('--seconds', 3);

// The machine is shared, so CPU time is reported beside the wall clock.
const cpuMs = (since) => {
  const { user, system } = process.cpuUsage(since);
  return (user + system) / 1000;
};
const firstCpu = process.cpuUsage();
const firstPaletteStart = performance.now();
hslToRgb(0);
const firstPalette = performance.now() - firstPaletteStart;
const firstPaletteCpu = cpuMs(firstCpu);
const paletteRuns = [];
for (let run = 0; run < 10; run += 1) {
  const start = performance.now();
  buildHslPalette();
  paletteRuns.push(performance.now() - start);
}
paletteRuns.sort((a, b) => a - b);
console.log(`palette: first build ${firstPalette.toFixed(1)} ms (${firstPaletteCpu.toFixed(1)} ms CPU); 10 more builds: min ${paletteRuns[0].toFixed(1)} ms, median ${paletteRuns[5].toFixed(1)} ms (goal <= 50 ms)`);

for (const format of ['old', 'type3']) {
  const bytes = encodeModel(bigModelDesign(format));
  const check = parseModel(bytes);
  if (check.triangleCount !== TRIANGLES || check.droppedTriangles !== 0) throw new Error(`${format}: decoded ${check.triangleCount} triangles`);
  for (let warm = 0; warm < 5; warm += 1) parseModel(bytes);
  let count = 0;
  const cpu = process.cpuUsage();
  const start = performance.now();
  while (performance.now() - start < seconds * 1000) {
    parseModel(bytes);
    count += 1;
  }
  const elapsed = (performance.now() - start) / 1000;
  const cpuEach = cpuMs(cpu) / count;
  console.log(`${format}: ${check.vertexCount} vertices, ${TRIANGLES} triangles, ${bytes.length} bytes: `
    + `${(count / elapsed).toFixed(1)} models/s (${((elapsed * 1000) / count).toFixed(2)} ms each, `
    + `${cpuEach.toFixed(2)} ms CPU each, ${(1000 / cpuEach).toFixed(1)} per CPU second; ${count} decodes)`);
}
