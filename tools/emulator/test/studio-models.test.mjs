// The studio's model and animation fixtures as the services hand them out:
// the four model variants decode in the page's decoder to the same mesh and
// agree with their trailer records; the large model for the frame-rate
// benchmark decodes to its design, 10,000 triangles; "Walk" plays from archive 7 and its TOML
// keeps its frames in a multi-line array.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { loadSequencePlayback } from '../../../frontend/js/studio/anim/sequence-frames.js';
import { parseModel } from '../../../frontend/js/studio/model/model-codec.js';
import { LARGE_MODEL_ID, largeModelDesign } from '../lib/studio-large-model.mjs';
import { MODEL_VARIANT_IDS } from '../lib/studio-model-fixtures.mjs';
import { DEMO_STAFF, request, requestJson, signIn, startEmulator } from '../testkit/harness.mjs';

const CACHE = '/api/launcher/admin/cache';

describe('studio model fixtures', () => {
  let emu;
  let token;
  before(async () => {
    emu = await startEmulator();
    token = await signIn(emu, DEMO_STAFF);
  });
  after(() => emu.stop());
  const get = (path) => request(emu, { path: CACHE + path, headers: { authorization: `Bearer ${token}` } });
  const getJson = (path) => requestJson(emu, { path: CACHE + path, headers: { authorization: `Bearer ${token}` } });

  it('serves every variant with the trailer its bytes hold', async () => {
    const listed = (await getJson('/models?search=sample')).json.items.map(({ id }) => id);
    assert.deepEqual(listed, Object.values(MODEL_VARIANT_IDS));
    for (const [format, id] of Object.entries(MODEL_VARIANT_IDS)) {
      const { json: detail } = await getJson(`/models/${id}`);
      const bytes = (await get(`/models/${id}.dat`)).body;
      const model = parseModel(new Uint8Array(bytes));
      assert.equal(detail.size, bytes.length, format);
      assert.deepEqual([detail.trailer.format, detail.trailer.vertexCount, detail.trailer.triangleCount],
        [format, model.vertexCount, model.triangleCount], format);
      assert.equal(detail.trailer.useTrianglePriority, model.flags.useTrianglePriority, format);
      assert.ok(detail.trailer.dataLengthX > 0 && detail.trailer.dataLengthTriangle > 0, format);
    }
  });

  it('serves the large model as its design, 10,000 triangles', async () => {
    const listed = (await getJson('/models?search=large')).json.items.map(({ id }) => id);
    assert.deepEqual(listed, [LARGE_MODEL_ID]);
    const { json: detail } = await getJson(`/models/${LARGE_MODEL_ID}`);
    const model = parseModel(new Uint8Array((await get(`/models/${LARGE_MODEL_ID}.dat`)).body));
    const design = largeModelDesign();
    assert.deepEqual([detail.trailer.vertexCount, detail.trailer.triangleCount, model.vertexCount, model.triangleCount],
      [5000, 10000, 5000, 10000]);
    assert.deepEqual([...model.triangleIndices], design.triangles.flat());
    assert.deepEqual([...model.positions], design.vertices.flatMap(([x, y, z]) => [x, 0 - y, z]));
    assert.deepEqual([...model.faceColorsHsl], design.colours);
    assert.equal(new Set(design.colours).size > 100, true, 'faces shaded by position');
  });

  it('plays "Walk" from archive 7 and keeps its TOML as written', async () => {
    const { json: seq } = await getJson('/seqs/819');
    assert.match(seq.toml, /primaryFrameIds = \[\n {2}1,\n/);
    const playback = await loadSequencePlayback(seq.fields, async (id) => (await get(`/anim-frames/${id}`)).body.toString('utf8'));
    assert.deepEqual(playback.timeline.map(({ archive, file, transforms }) => [archive, file, transforms.length]), [[7, 1, 1], [7, 2, 2], [7, 3, 1]]);
    assert.deepEqual(playback.delays, [3, 4, 5]);
    const { json: usedBy } = await getJson('/seq-usedby/819');
    assert.deepEqual(usedBy.npcs, [{ id: 2, name: 'Cow' }]);
  });
});
