// Camera fitting and playback timing of the model preview; pure numbers.

export const VIEW_DIRECTIONS = Object.freeze({
  iso: [1, 0.7, 1], front: [0, 0, 1], back: [0, 0, -1], left: [-1, 0, 0], right: [1, 0, 0], top: [0, 1, 0.001],
});

// bounds: [minX, minY, minZ, maxX, maxY, maxZ] in file space (y not negated).
export function unionBounds(list) {
  const present = list.filter(Boolean);
  if (present.length === 0) return null;
  return [0, 1, 2].map((axis) => Math.min(...present.map((b) => b[axis])))
    .concat([3, 4, 5].map((axis) => Math.max(...present.map((b) => b[axis]))));
}

export function shiftBounds(bounds, offsets) {
  if (!bounds) return null;
  const { x = 0, y = 0, z = 0 } = offsets ?? {};
  // Parts are placed at (x, -y, z) in display space, so y moves the file's y by +y.
  return [bounds[0] + x, bounds[1] + y, bounds[2] + z, bounds[3] + x, bounds[4] + y, bounds[5] + z];
}

export function fitCamera(bounds, view, verticalDegrees, aspect) {
  const [minX, minY, minZ, maxX, maxY, maxZ] = bounds ?? [0, 0, 0, 0, 0, 0];
  const centre = [(minX + maxX) / 2, -(minY + maxY) / 2, (minZ + maxZ) / 2];
  const diagonal = Math.hypot(maxX - minX, maxY - minY, maxZ - minZ);
  const radius = Math.max(40, diagonal / 2);
  const vertical = (verticalDegrees * Math.PI) / 180;
  const horizontal = 2 * Math.atan(Math.tan(vertical / 2) * aspect);
  const distance = 1.25 * Math.max(radius / Math.sin(vertical / 2), radius / Math.sin(horizontal / 2));
  const direction = VIEW_DIRECTIONS[view] ?? VIEW_DIRECTIONS.iso;
  const length = Math.hypot(...direction);
  const position = centre.map((value, axis) => value + (direction[axis] / length) * distance);
  return { centre, position, radius, minDistance: Math.max(1, 0.4 * radius), maxDistance: 12 * radius };
}

export const SPEEDS = Object.freeze([0.25, 0.5, 1, 2]);

// Advances playback by `elapsed` milliseconds; returns the new frame index
// and the time carried over. A frame lasts max(20, 20 × delay) ms of
// accumulated time × speed.
export function advancePlayback({ frame, accumulated }, elapsed, speed, delays) {
  if (delays.length === 0) return { frame: 0, accumulated: 0 };
  let current = frame;
  let time = accumulated + elapsed * speed;
  // Bounded: a long stall skips at most one full loop.
  for (let steps = 0; steps <= delays.length; steps += 1) {
    const length = Math.max(20, 20 * delays[current]);
    if (time < length) break;
    time -= length;
    current = (current + 1) % delays.length;
  }
  return { frame: current, accumulated: Math.min(time, Math.max(20, 20 * delays[current])) };
}
