// Wavefront OBJ + MTL text of a decoded model: one material per distinct HSL
// colour, in the order the colours first occur, named "mat_" and the value.
import { sharedPalette } from './model-palette.js';

function materialsInOrder(model) {
  const order = [];
  const faces = new Map();
  for (let i = 0; i < model.faceColorsHsl.length; i += 1) {
    const value = model.faceColorsHsl[i];
    if (!faces.has(value)) {
      faces.set(value, []);
      order.push(value);
    }
    faces.get(value).push(i);
  }
  return { order, faces };
}

export function modelToObj(model, id) {
  const lines = [
    `# Talvo cache model ${id}`,
    `# vertices: ${model.vertexCount}  triangles: ${model.triangleCount}`,
    `mtllib model-${id}.mtl`,
    `o model_${id}`,
  ];
  const p = model.positions;
  for (let v = 0; v < p.length / 3; v += 1) lines.push(`v ${p[v * 3]} ${p[v * 3 + 1]} ${p[v * 3 + 2]}`);
  const { order, faces } = materialsInOrder(model);
  const t = model.triangleIndices;
  for (const value of order) {
    lines.push(`usemtl mat_${value}`);
    for (const i of faces.get(value)) lines.push(`f ${t[i * 3] + 1} ${t[i * 3 + 1] + 1} ${t[i * 3 + 2] + 1}`);
  }
  return `${lines.join('\n')}\n`;
}

export function modelToMtl(model, id) {
  const palette = sharedPalette();
  const lines = [`# Talvo cache model ${id} materials`];
  for (const value of materialsInOrder(model).order) {
    const rgb = palette[value];
    const kd = [rgb >> 16, (rgb >> 8) & 255, rgb & 255].map((channel) => (channel / 255).toFixed(4)).join(' ');
    lines.push(`newmtl mat_${value}`, `Kd ${kd}`, 'Ka 0 0 0', 'Ks 0 0 0', 'illum 1');
  }
  return `${lines.join('\n')}\n`;
}
