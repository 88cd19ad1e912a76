// The page's one WebGL renderer. WebKit caps the number of live WebGL
// contexts, so previews never own one: each draws with this renderer and
// copies the picture into its own 2-D canvas at once (the drawing buffer is
// still valid within the same task).
import * as THREE from 'three';

let renderer = null;
let failure = null;

export function sharedRenderer() {
  if (renderer || failure) return renderer;
  try {
    renderer = new THREE.WebGLRenderer({ antialias: true, alpha: false });
  } catch (error) {
    failure = error;
  }
  return renderer;
}

export function rendererFailure() {
  return failure;
}

// Renders `scene` through `camera` at the canvas's size and copies it there.
export function renderInto(canvas, scene, camera) {
  const shared = sharedRenderer();
  if (!shared) return false;
  const width = Math.max(1, canvas.width);
  const height = Math.max(1, canvas.height);
  shared.setPixelRatio(1);
  shared.setSize(width, height, false);
  shared.render(scene, camera);
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, width, height);
  context.drawImage(shared.domElement, 0, 0, width, height);
  return true;
}
