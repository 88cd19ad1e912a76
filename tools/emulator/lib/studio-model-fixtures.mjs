// Models, an animation archive and an animated sequence for the studio's
// model browser and sequence editor: the four model variants written by the
// tests' model encoder (with the trailer record the services report), the
// archive those models' skins animate with, and the TOML of "Walk" with its
// frames in a multi-line array.
import { encodeModel, sampleModelDesign } from '../../../tests/support/model-encoder.mjs';

// Below the older fixtures' ids, so the next new model id stays 15.
export const MODEL_VARIANT_IDS = Object.freeze({ old: 4, type1: 5, type2: 6, type3: 7 });

// The trailer as the services read it (omitting the zero-only fields).
export function trailerRecord(format, design, bytes) {
  const size = { old: 18, type1: 23, type2: 23, type3: 26 }[format];
  const at = bytes.length - size;
  const u16 = (offset) => bytes[at + offset] * 256 + bytes[at + offset + 1];
  const lengths = { old: [10, 12, 14, 16], type1: [11, 13, 15, 17], type2: [11, 13, 15, 17], type3: [12, 14, 16, 18] }[format];
  return {
    format,
    vertexCount: design.vertices.length,
    triangleCount: design.triangles.length,
    texturedTriangleCount: design.textured ?? 0,
    useTextures: design.textures ? 1 : 0,
    useTrianglePriority: design.priority ?? 0,
    useAlpha: design.alpha ? 1 : 0,
    useTriangleSkins: design.triangleSkins ? 1 : 0,
    useVertexSkins: design.vertexSkins ? 1 : 0,
    dataLengthX: u16(lengths[0]),
    dataLengthY: u16(lengths[1]),
    dataLengthZ: u16(lengths[2]),
    dataLengthTriangle: u16(lengths[3]),
  };
}

export function variantModels() {
  return Object.entries(MODEL_VARIANT_IDS).map(([format, id]) => {
    const design = sampleModelDesign(format);
    const bytes = Buffer.from(encodeModel(design));
    return [String(id), { name: `sample ${format}`, bytes, trailer: trailerRecord(format, design, bytes) }];
  });
}

// Archive 7: joint 0 moves skin group 1, joint 1 the apex (group 2).
export function walkArchive() {
  return ['7', {
    baseId: 40,
    base: { jointCount: 2, frameMaps: [[1], [2]] },
    frames: {
      1: [{ jointIdx: 1, type: 1, dx: 0, dy: -40, dz: 0 }],
      2: [{ jointIdx: 0, type: 0, dx: 0, dy: 0, dz: 0 }, { jointIdx: 0, type: 2, dx: 0, dy: 256, dz: 0 }],
      3: [{ jointIdx: 1, type: 3, dx: 128, dy: 200, dz: 128 }],
    },
  }];
}

export function walkSequence() {
  const fields = { id: 819, name: 'Walk', frameCount: 3, frameBases: [7], primaryFrameIds: [1, 2, 3], frameDelays: [3, 4, 5] };
  const toml = 'id = 819\nname = "Walk"\nframeCount = 3\nframeBases = [ 7 ]\nprimaryFrameIds = [\n  1,\n  2,\n  3,\n]\nframeDelays = [ 3, 4, 5 ]\n';
  return ['819', { toml, fields }];
}
