// Renderable meshes of a decoded model for three.js: one independent triangle
// per face, coloured flat with the face's RGB; plus the wireframe and the
// vertex points of the same geometry. `three` is the three.js module.

export function faceColour(rgb) {
  return [((rgb >> 16) & 255) / 255, ((rgb >> 8) & 255) / 255, (rgb & 255) / 255];
}

// Writes the face corners of `positions` (x, y, z per vertex, y negated for
// display) shifted by the offsets into `target`, three corners per face.
export function fillFacePositions(target, model, positions, offsets = {}) {
  const [ox, oy, oz] = [offsets.x ?? 0, offsets.y ?? 0, offsets.z ?? 0];
  const indices = model.triangleIndices;
  for (let corner = 0; corner < indices.length; corner += 1) {
    const vertex = indices[corner];
    target[corner * 3] = positions[vertex * 3] + ox;
    target[corner * 3 + 1] = positions[vertex * 3 + 1] + oy;
    target[corner * 3 + 2] = positions[vertex * 3 + 2] + oz;
  }
  return target;
}

export function faceColours(colours) {
  const values = new Float32Array(colours.length * 9);
  colours.forEach((rgb, face) => {
    const [r, g, b] = faceColour(rgb);
    for (let corner = 0; corner < 3; corner += 1) values.set([r, g, b], face * 9 + corner * 3);
  });
  return values;
}

export function buildFlatMesh(model, three, offsets = {}) {
  const geometry = new three.BufferGeometry();
  const positions = fillFacePositions(new Float32Array(model.triangleIndices.length * 3), model, model.positions, offsets);
  geometry.setAttribute('position', new three.BufferAttribute(positions, 3));
  geometry.setAttribute('color', new three.BufferAttribute(faceColours(model.faceColorsRgb), 3));
  geometry.computeVertexNormals();
  const material = new three.MeshBasicMaterial({ vertexColors: true, side: three.DoubleSide });
  return new three.Mesh(geometry, material);
}

// Colour of priority p (0..15) and of a skin group on the hue wheel.
export function priorityColour(priority) {
  const t = Math.min(15, priority & 15) / 15;
  const red = Math.round(40 + 215 * t);
  const green = Math.round(80 + 140 * (1 - 2 * Math.abs(t - 0.5)));
  const blue = Math.round(220 - 200 * t);
  return red * 65536 + green * 256 + blue;
}

function hslColour(hue, saturation, lightness) {
  const q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const p = 2 * lightness - q;
  const channel = (t0) => {
    let t = t0;
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1 / 6) return p + (q - p) * 6 * t;
    if (t < 1 / 2) return q;
    if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
    return p;
  };
  const byte = (value) => Math.round(value * 255);
  return byte(channel(hue + 1 / 3)) * 65536 + byte(channel(hue)) * 256 + byte(channel(hue - 1 / 3));
}

export function groupColour(group) {
  if (group === null || group === undefined) return 0x808080;
  return hslColour((group % 32) / 32, 0.65, 0.55);
}

// The face colours of a colour mode: "default", "priority" or "group".
export function modeColours(model, mode) {
  const faces = model.triangleIndices.length / 3;
  if (mode === 'priority') {
    return Uint32Array.from({ length: faces }, (_, i) => priorityColour(model.trianglePriority?.[i] ?? 0));
  }
  if (mode === 'group') {
    return Uint32Array.from({ length: faces }, (_, i) => {
      const skin = model.triangleSkin?.[i] ?? model.vertexSkin?.[model.triangleIndices[i * 3]];
      return groupColour(skin);
    });
  }
  return model.faceColorsRgb;
}
