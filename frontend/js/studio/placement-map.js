// The placement map on a canvas: the terrain, every spawn of the plane and the
// edited placement on top. Wheel and +/- zoom (about the pointer, or the
// centre for keys), arrows and dragging the background pan, Home centres on
// the edited placement, dragging it moves it, and a right click on a spawn
// asks to duplicate it.
import {
  PAN_STEP, START_VIEW, ZOOM_IN, ZOOM_OUT, centreOn, fitPoints, hits, panBy, screenToWorld, worldToScreen, zoomAt,
} from './map-transform.js';

const POINT_RADIUS = 4;
const EDITED_RADIUS = 7;
const clampTile = (n) => Math.min(16383, Math.max(0, Math.round(n)));

function colours(canvas) {
  const style = getComputedStyle(canvas);
  const read = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
  return { point: read('--muted', '#999'), edited: read('--gold', '#d4a34a'), line: read('--text', '#fff') };
}

// onMove(x, y) while the edited placement is dragged, onDrop(x, y) when it is let
// go, onDuplicate(point) for a right click on a spawn; underlay: the terrain.
export function createPlacementMap(canvas, { underlay, onMove, onDrop, onDuplicate }) {
  let view = { ...START_VIEW, width: 300, height: 200 };
  let points = [];
  let edited = null;
  let plane = 0;
  let terrainHidden = false;
  let drag = null;
  let queued = false;

  function draw() {
    queued = false;
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, canvas.width, canvas.height);
    underlay.draw(context, view, plane, terrainHidden);
    const palette = colours(canvas);
    context.fillStyle = palette.point;
    for (const p of points) {
      if (p.plane !== undefined && p.plane !== plane) continue;
      const at = worldToScreen(view, p.x, p.y);
      context.beginPath();
      context.arc(at.sx, at.sy, POINT_RADIUS, 0, Math.PI * 2);
      context.fill();
    }
    if (edited && edited.plane === plane) {
      const at = worldToScreen(view, edited.x, edited.y);
      context.fillStyle = palette.edited;
      context.strokeStyle = palette.line;
      context.lineWidth = 2;
      context.beginPath();
      context.arc(at.sx, at.sy, EDITED_RADIUS, 0, Math.PI * 2);
      context.fill();
      context.stroke();
    }
  }

  function redraw() {
    if (queued) return;
    queued = true;
    requestAnimationFrame(draw);
  }

  function resize() {
    const width = Math.max(1, Math.round(canvas.clientWidth));
    const height = Math.max(1, Math.round(canvas.clientHeight));
    canvas.width = width;
    canvas.height = height;
    view = { ...view, width, height };
    redraw();
  }

  const local = (event) => {
    // The drawing starts inside the canvas's border.
    const box = canvas.getBoundingClientRect();
    return { sx: event.clientX - box.left - canvas.clientLeft, sy: event.clientY - box.top - canvas.clientTop };
  };

  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const { sx, sy } = local(event);
    view = zoomAt(view, sx, sy, event.deltaY < 0 ? ZOOM_IN : ZOOM_OUT);
    redraw();
  }, { passive: false });

  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const { sx, sy } = local(event);
    const onEdited = edited && edited.plane === plane && hits(view, edited, sx, sy);
    drag = { kind: onEdited ? 'spawn' : 'pan', sx, sy };
    canvas.setPointerCapture?.(event.pointerId);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!drag) return;
    const { sx, sy } = local(event);
    if (drag.kind === 'pan') {
      view = panBy(view, drag.sx - sx, drag.sy - sy);
      drag.sx = sx;
      drag.sy = sy;
    } else {
      const at = screenToWorld(view, sx, sy);
      edited = { ...edited, x: clampTile(at.x), y: clampTile(at.y) };
      onMove(edited.x, edited.y);
    }
    redraw();
  });
  const endDrag = () => {
    if (drag?.kind === 'spawn') onDrop(edited.x, edited.y);
    drag = null;
  };
  canvas.addEventListener('pointerup', endDrag);
  canvas.addEventListener('pointercancel', endDrag);
  canvas.addEventListener('contextmenu', (event) => {
    const { sx, sy } = local(event);
    const point = points.find((p) => (p.plane ?? plane) === plane && hits(view, p, sx, sy));
    if (!point) return;
    event.preventDefault();
    onDuplicate(point);
  });
  canvas.addEventListener('keydown', (event) => {
    const centre = [view.width / 2, view.height / 2];
    const moves = { ArrowLeft: [-PAN_STEP, 0], ArrowRight: [PAN_STEP, 0], ArrowUp: [0, -PAN_STEP], ArrowDown: [0, PAN_STEP] };
    if (moves[event.key]) view = panBy(view, ...moves[event.key]);
    else if (event.key === '+' || event.key === '=') view = zoomAt(view, ...centre, ZOOM_IN);
    else if (event.key === '-') view = zoomAt(view, ...centre, ZOOM_OUT);
    else if (event.key === 'Home') home();
    else return;
    event.preventDefault();
    redraw();
  });

  function home() {
    if (edited) view = centreOn(view, edited.x, edited.y);
    redraw();
  }

  new ResizeObserver(resize).observe(canvas);
  resize();

  return {
    redraw,
    home,
    get view() { return view; },
    zoom(factor) { view = zoomAt(view, view.width / 2, view.height / 2, factor); redraw(); },
    fit() { view = fitPoints(view, points.filter((p) => (p.plane ?? plane) === plane)); redraw(); },
    setPoints(next) { points = next; redraw(); },
    setEdited(next) { edited = next ? { ...next } : null; redraw(); },
    setPlane(next) { plane = next; redraw(); },
    setTerrainHidden(hidden) { terrainHidden = hidden; redraw(); },
  };
}
