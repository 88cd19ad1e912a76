// The opened object's models in the studio's shared 3D preview, with its
// recolours. Staged objects load the cache's model files; reference objects
// the meshes the services decoded from the second cache. three.js is loaded
// the first time an object with models opens.
import { shell } from '../../shell-state.js';

let current = null; // the preview on screen, disposed when the next object opens
let serial = 0;

export async function showObjectModels(host, source, { modelIds, recolorOriginal, recolorTarget }) {
  const mine = ++serial;
  current?.dispose();
  current = null;
  host.replaceChildren();
  if (modelIds.length === 0) return;
  const [{ createModelPreview }, { modelFromRuntime }] = await Promise.all([
    import('../model/model-preview.js'), import('../model/model-convert.js'),
  ]);
  if (mine !== serial) return;
  const loader = source === 'reference'
    ? async (id) => modelFromRuntime(await shell.backend.call('CacheGetReferenceModel', id))
    : undefined;
  current = createModelPreview(host, shell.backend, { height: 240, loader, label: '3D preview of the object\'s models' });
  await current.show({ modelIds, recolorOriginal, recolorTarget });
}
