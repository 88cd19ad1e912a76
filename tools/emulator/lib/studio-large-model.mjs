// A model of 10,000 triangles for the frame-rate benchmark of the 3D
// preview: a torus of 100 segments around its ring and 50 around its tube,
// one quad (two triangles) per cell, its faces shaded by position so a
// spinning picture changes from frame to frame. Written once per emulator
// process by the tests' model encoder; every catalogue gets its own copy.
import { encodeModel } from '../../../tests/support/model-encoder.mjs';
import { trailerRecord } from './studio-model-fixtures.mjs';

// Below the older fixtures' ids, so the next new model id stays 15.
export const LARGE_MODEL_ID = 11;
export const LARGE_MODEL_NAME = 'large torus';

const RING_SEGMENTS = 100;
const TUBE_SEGMENTS = 50;
const RING_RADIUS = 600;
const TUBE_RADIUS = 200;

// Math.round keeps the sign of a small negative value: -0 would not compare
// equal to the decoded 0.
const whole = (value) => Math.round(value) + 0;

export function largeModelDesign() {
  const vertices = [];
  for (let ring = 0; ring < RING_SEGMENTS; ring += 1) {
    const around = (2 * Math.PI * ring) / RING_SEGMENTS;
    for (let tube = 0; tube < TUBE_SEGMENTS; tube += 1) {
      const across = (2 * Math.PI * tube) / TUBE_SEGMENTS;
      const reach = RING_RADIUS + TUBE_RADIUS * Math.cos(across);
      vertices.push([whole(reach * Math.cos(around)), whole(TUBE_RADIUS * Math.sin(across)), whole(reach * Math.sin(around))]);
    }
  }
  const vertex = (ring, tube) => (ring % RING_SEGMENTS) * TUBE_SEGMENTS + (tube % TUBE_SEGMENTS);
  const triangles = [];
  const colours = [];
  for (let ring = 0; ring < RING_SEGMENTS; ring += 1) {
    for (let tube = 0; tube < TUBE_SEGMENTS; tube += 1) {
      const [a, b, c, d] = [vertex(ring, tube), vertex(ring + 1, tube), vertex(ring + 1, tube + 1), vertex(ring, tube + 1)];
      triangles.push([a, b, c], [a, c, d]);
      // Hue follows the ring, lightness the tube (HSL: 6 bits hue, 3 saturation, 7 lightness).
      const hsl = (Math.floor((64 * ring) / RING_SEGMENTS) << 10) | (5 << 7) | (30 + Math.floor((70 * tube) / TUBE_SEGMENTS));
      colours.push(hsl, hsl);
    }
  }
  return { format: 'type3', vertices, triangles, colours, priority: 0 };
}

let encoded = null;

export function largeModel() {
  const design = largeModelDesign();
  encoded ??= Buffer.from(encodeModel(design));
  const bytes = Buffer.from(encoded);
  return [String(LARGE_MODEL_ID), { name: LARGE_MODEL_NAME, bytes, trailer: trailerRecord('type3', design, bytes) }];
}
