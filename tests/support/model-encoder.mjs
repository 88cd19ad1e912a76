// Writes model files of all four variants for tests and the emulator's
// fixtures: vertices as direction bytes plus compact X/Y/Z deltas, triangles
// strip-compressed (types 2, 3 and 4 whenever the previous triangle allows,
// else type 1), the trailer with its variant marker. Sections the decoder
// skips (textures, alpha, texture mapping, bundles) are filled with bytes of
// the right length so that a decoder that miscounts them reads garbage.
//
//   encodeModel({ format: 'type3', vertices: [[x, y, z], ...], triangles: [[a, b, c], ...],
//                 colours: [hsl, ...], priority: 255 | n, priorities: [...],
//                 triangleSkins: [...], vertexSkins: [...], textured: n, alpha: true, textures: true })

function compact(out, value) {
  if (value >= -64 && value < 64) {
    out.push(value + 64);
    return;
  }
  if (value < -16384 || value > 16383) throw new RangeError(`compact value ${value} out of range`);
  const stored = value + 16384;
  out.push((stored >> 8) | 128, stored & 255);
}

function encodeVertices(vertices) {
  const directions = [];
  const axes = [[], [], []];
  let previous = [0, 0, 0];
  for (const vertex of vertices) {
    let direction = 0;
    vertex.forEach((value, axis) => {
      const delta = value - previous[axis];
      if (delta !== 0) {
        direction |= 1 << axis;
        compact(axes[axis], delta);
      }
    });
    directions.push(direction);
    previous = vertex;
  }
  return { directions, axes };
}

function encodeTriangles(triangles) {
  const types = [];
  const data = [];
  let [a, b, c, last] = [0, 0, 0, 0];
  const same = (x, y, z, t) => t[0] === x && t[1] === y && t[2] === z;
  triangles.forEach((triangle, index) => {
    const next = triangle[2];
    if (index > 0 && same(a, c, next, triangle)) {
      types.push(2);
      b = c;
    } else if (index > 0 && same(c, b, next, triangle)) {
      types.push(3);
      a = c;
    } else if (index > 0 && same(b, a, next, triangle)) {
      types.push(4);
      [a, b] = [b, a];
    } else {
      types.push(1);
      compact(data, triangle[0] - last);
      compact(data, triangle[1] - triangle[0]);
      compact(data, triangle[2] - triangle[1]);
      [a, b, c, last] = [triangle[0], triangle[1], triangle[2], triangle[2]];
      return;
    }
    compact(data, next - last);
    c = next;
    last = next;
  });
  return { types, data };
}

const u16 = (value) => [(value >> 8) & 255, value & 255];
const filler = (length, seed) => Array.from({ length }, (_, i) => (seed + i * 37) & 255);

export function encodeModel(design) {
  const {
    format, vertices, triangles, colours = [], priority = 0, priorities = [], triangleSkins = null,
    vertexSkins = null, textured = 0, alpha = false, textures = false,
  } = design;
  const V = vertices.length;
  const T = triangles.length;
  const { directions, axes } = encodeVertices(vertices);
  const { types, data } = encodeTriangles(triangles);
  const colourBytes = colours.flatMap(u16);
  const flag = (on) => (on ? 1 : 0);
  const priorityBytes = priority === 255 ? priorities : [];
  const triangleSkinBytes = triangleSkins ?? [];
  const vertexSkinBytes = vertexSkins ?? [];
  const textureBytes = textures ? filler(T, 11) : [];
  const alphaBytes = alpha ? filler(T, 23) : [];
  const lengths = [...u16(axes[0].length), ...u16(axes[1].length), ...u16(axes[2].length), ...u16(data.length)];
  const head = [...u16(V), ...u16(T), textured];
  const xyz = [...axes[0], ...axes[1], ...axes[2]];
  if (format === 'old' || format === 'type2') {
    const skinSection = format === 'type2' && vertexSkins === null ? filler(3, 5) : vertexSkinBytes;
    const body = [...directions, ...types, ...priorityBytes, ...triangleSkinBytes, ...textureBytes, ...skinSection,
      ...alphaBytes, ...data, ...colourBytes, ...filler(6 * textured, 41), ...xyz];
    const flags = [flag(textures), priority, flag(alpha), flag(triangleSkins)];
    const trailer = format === 'old'
      ? [...head, ...flags, flag(vertexSkins), ...lengths]
      : [...head, ...flags, flag(vertexSkins), 0, ...lengths, ...u16(skinSection.length), 255, 254];
    return Uint8Array.from([...body, ...trailer]);
  }
  if (format === 'type3') {
    const bundle = filler(5, 61);
    const body = [...filler(textured, 3), ...directions, ...textureBytes, ...types, ...priorityBytes,
      ...triangleSkinBytes, ...vertexSkinBytes, ...alphaBytes, ...data, ...bundle, ...colourBytes, ...xyz, 9, 9];
    const trailer = [...head, flag(textures), priority, flag(alpha), flag(triangleSkins), 0, flag(vertexSkins), 0,
      ...lengths, ...u16(bundle.length), ...u16(vertexSkinBytes.length), 255, 253];
    return Uint8Array.from([...body, ...trailer]);
  }
  // type1: priorities and triangle skins are stored but the decoder skips them.
  const coordinates = filler(4, 71);
  const faceTextures = textures && textured > 0 ? filler(2 * T, 83) : [];
  const body = [...filler(textured, 3), ...directions, ...types, ...priorityBytes, ...triangleSkinBytes,
    ...vertexSkinBytes, ...alphaBytes, ...data, ...faceTextures, ...coordinates, ...colourBytes, ...xyz];
  const trailer = [...head, 0, priority, flag(alpha), flag(triangleSkins), flag(textures), flag(vertexSkins),
    ...lengths, ...u16(coordinates.length), 255, 255];
  return Uint8Array.from([...body, ...trailer]);
}

// A small model that exercises every triangle type: a square pyramid with a
// far vertex (two-byte deltas) and a vertex that repeats its predecessor.
export function sampleModelDesign(format) {
  return {
    format,
    vertices: [[0, 0, 0], [100, 0, 0], [100, 0, 100], [0, 0, 100], [50, -200, 50], [50, -200, 50], [-3000, 40, 7]],
    triangles: [[0, 1, 4], [0, 4, 2], [4, 2, 3], [3, 2, 1], [2, 3, 5], [6, 0, 3]],
    colours: [127, 64, 0, 927, 927, 21504],
    priority: 255,
    priorities: [0, 1, 2, 3, 15, 7],
    triangleSkins: [1, 1, 2, 2, 3, 31],
    vertexSkins: [0, 0, 1, 1, 2, 2, 3],
    textured: 2,
    alpha: true,
    textures: true,
  };
}
