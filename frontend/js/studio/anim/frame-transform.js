// The frame transform arithmetic of the game's animations: integer sine and
// cosine tables of 2048 steps, and one frame applied to a working copy of a
// model's rest positions (y not negated), transform by transform.

const STEPS = 2048;
const STEP = 0.0030679615757712823;

export const SINE = new Int32Array(STEPS);
export const COSINE = new Int32Array(STEPS);
for (let i = 0; i < STEPS; i += 1) {
  SINE[i] = Math.trunc(65536 * Math.sin(i * STEP));
  COSINE[i] = Math.trunc(65536 * Math.cos(i * STEP));
}

// Group g lists the vertices whose vertex skin is g.
export function vertexGroups(model) {
  const skins = model?.vertexSkin;
  if (!skins || skins.length === 0) return [];
  let largest = 0;
  for (const skin of skins) largest = Math.max(largest, skin);
  const groups = Array.from({ length: largest + 1 }, () => []);
  skins.forEach((skin, vertex) => groups[skin].push(vertex));
  return groups;
}

function verticesOf(groups, map) {
  const vertices = [];
  for (const group of map) {
    const members = Number.isInteger(group) && group >= 0 ? groups[group] : undefined;
    if (members) vertices.push(...members);
  }
  return vertices;
}

function pivot(positions, vertices, d) {
  if (vertices.length === 0) return [d[0], d[1], d[2]];
  const sum = [0, 0, 0];
  for (const v of vertices) for (let axis = 0; axis < 3; axis += 1) sum[axis] += positions[v * 3 + axis];
  return sum.map((total, axis) => Math.trunc(total / vertices.length) + d[axis]);
}

function rotate(positions, vertices, origin, [dx, dy, dz]) {
  const az = dz & 2047;
  const ax = dx & 2047;
  const ay = dy & 2047;
  for (const v of vertices) {
    let x = positions[v * 3] - origin[0];
    let y = positions[v * 3 + 1] - origin[1];
    let z = positions[v * 3 + 2] - origin[2];
    if (az !== 0) {
      const nx = (y * SINE[az] + x * COSINE[az]) >> 16;
      y = (y * COSINE[az] - x * SINE[az]) >> 16;
      x = nx;
    }
    if (ax !== 0) {
      const ny = (y * COSINE[ax] - z * SINE[ax]) >> 16;
      z = (y * SINE[ax] + z * COSINE[ax]) >> 16;
      y = ny;
    }
    if (ay !== 0) {
      const nz = (z * COSINE[ay] - x * SINE[ay]) >> 16;
      x = (z * SINE[ay] + x * COSINE[ay]) >> 16;
      z = nz;
    }
    positions[v * 3] = x + origin[0];
    positions[v * 3 + 1] = y + origin[1];
    positions[v * 3 + 2] = z + origin[2];
  }
}

// Applies the transforms to `positions` (x, y, z per vertex, changed in
// place); `frameMaps[joint]` lists the vertex groups a joint moves.
export function applyFrame(positions, groups, frameMaps, transforms) {
  let origin = [0, 0, 0];
  for (const transform of transforms ?? []) {
    const map = frameMaps?.[transform?.jointIdx];
    if (!Array.isArray(map)) continue;
    const d = [Math.trunc(Number(transform.dx) || 0), Math.trunc(Number(transform.dy) || 0), Math.trunc(Number(transform.dz) || 0)];
    const vertices = verticesOf(groups, map);
    switch (transform.type) {
      case 0:
        origin = pivot(positions, vertices, d);
        break;
      case 1:
        for (const v of vertices) for (let axis = 0; axis < 3; axis += 1) positions[v * 3 + axis] += d[axis];
        break;
      case 2:
        rotate(positions, vertices, origin, d);
        break;
      case 3:
        for (const v of vertices) {
          for (let axis = 0; axis < 3; axis += 1) {
            positions[v * 3 + axis] = (positions[v * 3 + axis] - origin[axis]) * d[axis] / 128 + origin[axis];
          }
        }
        break;
      default:
        // Alpha (5) and unknown types move nothing.
        break;
    }
  }
  return positions;
}

// The rest positions of a decoded model with y back in the file's sense.
export function restPositions(model) {
  const rest = Float64Array.from(model.positions);
  for (let i = 1; i < rest.length; i += 3) rest[i] = 0 - rest[i];
  return rest;
}
