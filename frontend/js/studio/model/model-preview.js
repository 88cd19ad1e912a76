// The shared 3D preview of the studio: loads one or more models (each part
// placed and recoloured), fits the camera, and draws solid, wireframe and
// vertex points with orbit controls, colour modes and animation playback.
// It holds no WebGL context of its own (shared-renderer.js); closing it
// disposes its geometry, materials and controls.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

import { applyFrame, restPositions, vertexGroups } from '../anim/frame-transform.js';
import { parseModel } from './model-codec.js';
import { applyRecolors, base64ToBytes } from './model-convert.js';
import { buildFlatMesh, faceColours, fillFacePositions, modeColours } from './model-mesh.js';
import { SPEEDS, advancePlayback, fitCamera, shiftBounds, unionBounds } from './preview-camera.js';
import { rendererFailure, renderInto, sharedRenderer } from './shared-renderer.js';

const FOV = 45;

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function validId(value) {
  const id = typeof value === 'number' ? value : Number(String(value ?? '').trim() || NaN);
  return Number.isInteger(id) && id >= 0 ? id : null;
}

// "parts" or "modelIds" -> [{ modelId, from, to, offsets }]
export function previewParts(input) {
  if (Array.isArray(input?.parts)) {
    return input.parts.map((part) => ({
      modelId: validId(part?.modelId),
      recolours: [[part?.recolorOriginal, part?.recolorTarget], [part?.appearanceRecolorOriginal, part?.appearanceRecolorTarget]],
      offsets: { x: Number(part?.translateX) || 0, y: Number(part?.translateY) || 0, z: Number(part?.translateZ) || 0 },
    })).filter((part) => part.modelId !== null);
  }
  return (Array.isArray(input?.modelIds) ? input.modelIds : []).map(validId).filter((id) => id !== null).map((modelId) => ({
    modelId, recolours: [[input.recolorOriginal, input.recolorTarget]], offsets: { x: 0, y: 0, z: 0 },
  }));
}

export async function fetchDecodedModel(backend, id) {
  return parseModel(base64ToBytes(await backend.call('CacheFetchModelRawBase64', id)));
}

function toolbarButton(label, pressed) {
  const button = element('button', 'button button-outline model-toggle', label);
  button.type = 'button';
  button.setAttribute('aria-pressed', String(pressed));
  return button;
}

export function createModelPreview(host, backend, options = {}) {
  const settings = { height: 280, background: '#0a0e12', spin: false, toolbar: true, grid: false, label: '3D model preview', ...options };
  const root = element('div', 'model-preview');
  const canvas = element('canvas', 'model-preview-canvas');
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', settings.label);
  canvas.tabIndex = 0;
  canvas.style.height = `${settings.height}px`;
  const status = element('p', 'model-preview-status');
  status.setAttribute('role', 'status');
  const counts = element('p', 'model-preview-counts');
  root.append(canvas, status, counts);
  host.replaceChildren(root);

  if (!backend) {
    status.textContent = 'Preview unavailable (no backend)';
    return { show: async () => null, dispose() {}, root, canvas };
  }
  const loadModel = settings.loader ?? ((id) => fetchDecodedModel(backend, id));
  const toggles = { solid: true, wire: false, points: false, grid: settings.grid, axes: false, shaded: false, spin: settings.spin };
  let colourMode = 'default';
  let view = 'iso';
  let parts = [];
  let generation = 0;
  let frameRequest = 0;
  let lastTime = 0;
  let disposed = false;
  const playback = { timeline: null, delays: [], frame: 0, accumulated: 0, speed: 1, playing: false };

  const scene = new THREE.Scene();
  scene.background = new THREE.Color(settings.background);
  scene.add(new THREE.AmbientLight(0xffffff, 0.55));
  const light = new THREE.DirectionalLight(0xffffff, 1.1);
  light.position.set(1, 2, 1.5);
  scene.add(light);
  const camera = new THREE.PerspectiveCamera(FOV, 1, 0.1, 20000);
  const controls = new OrbitControls(camera, canvas);
  const helpers = new THREE.Group();
  scene.add(helpers);
  let grid = null;
  let axes = null;

  function resize() {
    const width = Math.max(1, Math.round(canvas.clientWidth || host.clientWidth || 400));
    const height = settings.height;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      camera.aspect = width / height;
      camera.updateProjectionMatrix();
    }
  }

  function draw() {
    if (disposed) return;
    resize();
    if (!renderInto(canvas, scene, camera)) {
      status.textContent = `3D preview unavailable: ${rendererFailure()?.message ?? 'no WebGL'}`;
    }
  }

  function tick(time) {
    frameRequest = 0;
    if (disposed) return;
    const elapsed = lastTime ? Math.min(1000, time - lastTime) : 0;
    lastTime = time;
    if (toggles.spin) {
      const offset = camera.position.clone().sub(controls.target);
      offset.applyAxisAngle(new THREE.Vector3(0, 1, 0), elapsed * 0.0006);
      camera.position.copy(controls.target).add(offset);
      camera.lookAt(controls.target);
    }
    if (playback.playing && playback.timeline) {
      const next = advancePlayback(playback, elapsed, playback.speed, playback.delays);
      const changed = next.frame !== playback.frame;
      Object.assign(playback, next);
      if (changed) showFrame(playback.frame);
    }
    draw();
    schedule();
  }

  function schedule() {
    if (frameRequest || disposed) return;
    if (toggles.spin || playback.playing) {
      frameRequest = requestAnimationFrame(tick);
    } else {
      lastTime = 0;
    }
  }

  controls.addEventListener('start', () => {
    if (toggles.spin) setToggle('spin', false);
  });
  controls.addEventListener('change', () => { if (!frameRequest) draw(); });

  function disposeObject(object) {
    object.traverse((node) => {
      node.geometry?.dispose();
      if (node.material) [].concat(node.material).forEach((material) => material.dispose());
    });
  }

  function clearParts() {
    for (const part of parts) {
      scene.remove(part.group);
      disposeObject(part.group);
      part.flatMaterial.dispose();
      part.litMaterial.dispose();
    }
    parts = [];
  }

  function rebuildWire(part) {
    if (part.wire) {
      part.group.remove(part.wire);
      disposeObject(part.wire);
    }
    part.wire = new THREE.LineSegments(new THREE.WireframeGeometry(part.mesh.geometry),
      new THREE.LineBasicMaterial({ color: 0xd8e1ea, transparent: true, opacity: 0.55 }));
    part.wire.visible = toggles.wire;
    part.group.add(part.wire);
  }

  function applyLook() {
    for (const part of parts) {
      part.mesh.visible = toggles.solid;
      part.mesh.material = toggles.shaded ? part.litMaterial : part.flatMaterial;
      part.points.visible = toggles.points;
      if (toggles.wire && !part.wire) rebuildWire(part);
      if (part.wire) part.wire.visible = toggles.wire;
      // Rewritten in place: a replaced attribute would strand its GPU buffer.
      const colour = part.mesh.geometry.getAttribute('color');
      colour.array.set(faceColours(modeColours(part.model, colourMode)));
      colour.needsUpdate = true;
    }
    helpers.clear();
    grid?.dispose();
    axes?.dispose();
    grid = null;
    axes = null;
    const radius = parts.fitted?.radius ?? 100;
    if (toggles.grid) {
      const helper = new THREE.GridHelper(radius * 4, 20, 0x3a4654, 0x26303a);
      helper.position.y = -(parts.bounds?.[4] ?? 0);
      helpers.add(helper);
      grid = helper;
    }
    if (toggles.axes) {
      axes = new THREE.AxesHelper(radius * 1.2);
      helpers.add(axes);
    }
    draw();
  }

  function buildPart(model, offsets) {
    const displayOffsets = { x: offsets.x, y: -offsets.y, z: offsets.z };
    const mesh = buildFlatMesh(model, THREE, displayOffsets);
    const flatMaterial = mesh.material;
    const litMaterial = new THREE.MeshLambertMaterial({ vertexColors: true, side: THREE.DoubleSide, flatShading: true });
    const pointGeometry = new THREE.BufferGeometry();
    const pointPositions = Float32Array.from(model.positions);
    for (let i = 0; i < pointPositions.length; i += 3) {
      pointPositions[i] += displayOffsets.x;
      pointPositions[i + 1] += displayOffsets.y;
      pointPositions[i + 2] += displayOffsets.z;
    }
    pointGeometry.setAttribute('position', new THREE.BufferAttribute(pointPositions, 3));
    const points = new THREE.Points(pointGeometry, new THREE.PointsMaterial({ color: 0xffd479, size: 3, sizeAttenuation: false }));
    const group = new THREE.Group();
    group.add(mesh, points);
    const part = {
      model, mesh, points, group, wire: null, flatMaterial, litMaterial, offsets: displayOffsets,
      rest: restPositions(model), groups: vertexGroups(model),
    };
    return part;
  }

  function fit() {
    const fitted = fitCamera(parts.bounds, view, FOV, camera.aspect || 1);
    camera.position.set(...fitted.position);
    controls.target.set(...fitted.centre);
    controls.minDistance = fitted.minDistance;
    controls.maxDistance = fitted.maxDistance;
    controls.update();
    parts.fitted = fitted;
  }

  // Writes frame `index` of the loaded timeline onto every part.
  function showFrame(index) {
    const entry = playback.timeline?.[index];
    settings.onFrame?.(index);
    for (const part of parts) {
      const working = Float64Array.from(part.rest);
      if (entry) applyFrame(working, part.groups, entry.base, entry.transforms);
      const display = new Float32Array(working.length);
      for (let i = 0; i < working.length; i += 3) {
        display[i] = working[i];
        display[i + 1] = 0 - working[i + 1];
        display[i + 2] = working[i + 2];
      }
      const attribute = part.mesh.geometry.getAttribute('position');
      fillFacePositions(attribute.array, part.model, display, part.offsets);
      attribute.needsUpdate = true;
      part.mesh.geometry.computeVertexNormals();
      const points = part.points.geometry.getAttribute('position');
      for (let i = 0; i < display.length; i += 3) {
        points.array[i] = display[i] + part.offsets.x;
        points.array[i + 1] = display[i + 1] + part.offsets.y;
        points.array[i + 2] = display[i + 2] + part.offsets.z;
      }
      points.needsUpdate = true;
      if (part.wire) rebuildWire(part);
    }
    draw();
  }

  function setToggle(name, value) {
    toggles[name] = value;
    root.querySelector(`[data-toggle="${name}"]`)?.setAttribute('aria-pressed', String(value));
    if (name === 'spin') schedule();
    applyLook();
  }

  if (settings.toolbar) {
    const bar = element('div', 'model-preview-toolbar');
    bar.setAttribute('role', 'toolbar');
    bar.setAttribute('aria-label', 'Preview display');
    const labels = { solid: 'Solid', wire: 'Wireframe', points: 'Points', grid: 'Grid', axes: 'Axes', shaded: 'Shaded', spin: 'Spin' };
    for (const [name, label] of Object.entries(labels)) {
      const button = toolbarButton(label, toggles[name]);
      button.dataset.toggle = name;
      button.addEventListener('click', () => setToggle(name, !toggles[name]));
      bar.append(button);
    }
    const viewSelect = element('select', 'model-preview-select');
    viewSelect.setAttribute('aria-label', 'Camera view');
    for (const name of ['iso', 'front', 'back', 'left', 'right', 'top']) viewSelect.append(new Option(name, name));
    viewSelect.addEventListener('change', () => { view = viewSelect.value; fit(); draw(); });
    const modeSelect = element('select', 'model-preview-select');
    modeSelect.setAttribute('aria-label', 'Colour mode');
    for (const [value, label] of [['default', 'Face colours'], ['priority', 'Priority'], ['group', 'Skin group']]) modeSelect.append(new Option(label, value));
    modeSelect.addEventListener('change', () => { colourMode = modeSelect.value; applyLook(); });
    const centre = element('button', 'button button-outline model-toggle', 'Centre');
    centre.type = 'button';
    centre.addEventListener('click', () => { fit(); draw(); });
    bar.append(viewSelect, modeSelect, centre);
    root.prepend(bar);
  }

  async function show(input) {
    const mine = ++generation;
    const wanted = previewParts(input);
    status.textContent = wanted.length ? 'Loading…' : 'No models to show';
    counts.textContent = '';
    let loaded;
    try {
      loaded = await Promise.all(wanted.map(async (part) => ({ part, model: await loadModel(part.modelId) })));
    } catch (error) {
      if (mine === generation) status.textContent = `Fetch failed: ${error.message}`;
      return null;
    }
    if (mine !== generation || disposed) return null;
    clearParts();
    let skipped = 0;
    for (const { part, model } of loaded) {
      if (!model || model.vertexCount === 0 || model.triangleIndices.length === 0) {
        skipped += 1;
        continue;
      }
      let coloured = model;
      for (const [from, to] of part.recolours) coloured = applyRecolors(coloured, from, to);
      const built = buildPart(coloured, part.offsets);
      built.bounds = shiftBounds(model.bounds, part.offsets);
      parts.push(built);
      scene.add(built.group);
    }
    if (parts.length === 0) {
      status.textContent = wanted.length ? 'All models are empty or unparsable' : 'No models to show';
      draw();
      return [];
    }
    parts.bounds = unionBounds(parts.map((part) => part.bounds));
    resize();
    fit();
    const vertices = parts.reduce((sum, part) => sum + part.model.vertexCount, 0);
    const triangles = parts.reduce((sum, part) => sum + part.model.triangleIndices.length / 3, 0);
    counts.textContent = `${parts.length} part${parts.length === 1 ? '' : 's'} · ${vertices} v · ${triangles} t${skipped ? ` · ${skipped} skipped` : ''}`;
    status.textContent = '';
    if (playback.timeline) showFrame(playback.frame);
    applyLook();
    schedule();
    return parts.map((part) => part.model);
  }

  return {
    root,
    canvas,
    show,
    setToggle,
    setView(name) { view = name; fit(); draw(); },
    setColourMode(mode) { colourMode = mode; applyLook(); },
    models: () => parts.map((part) => part.model),
    // timeline: [{ base, transforms }], delays: ticks per frame.
    setAnimation(timeline, delays) {
      Object.assign(playback, { timeline, delays, frame: 0, accumulated: 0, playing: Boolean(timeline?.length) });
      showFrame(0);
      schedule();
    },
    showFrame(index) {
      playback.frame = index;
      playback.accumulated = 0;
      showFrame(index);
    },
    setPlaying(playing) { playback.playing = playing && Boolean(playback.timeline); schedule(); },
    setSpeed(speed) { if (SPEEDS.includes(speed)) playback.speed = speed; },
    currentFrame: () => playback.frame,
    pngBase64() {
      draw();
      return canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, '');
    },
    rendererReady: () => sharedRenderer() !== null,
    dispose() {
      disposed = true;
      if (frameRequest) cancelAnimationFrame(frameRequest);
      clearParts();
      helpers.clear();
      grid?.dispose();
      axes?.dispose();
      controls.dispose();
      root.remove();
    },
  };
}
