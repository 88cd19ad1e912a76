// The placement map's geometry, without a DOM: a view is the world tile at the
// canvas centre, the scale in screen pixels per tile and the canvas size. North
// is up, so world y grows towards the top of the screen.

export const MIN_SCALE = 0.0025;
export const MAX_SCALE = 16;
export const START_VIEW = Object.freeze({ cx: 3200, cy: 3200, scale: 2.5 });
export const ZOOM_IN = 1.25;
export const ZOOM_OUT = 0.8;
export const PAN_STEP = 32;
export const HIT_RADIUS = 11;
const FIT_MARGIN = 36;
const FIT_MIN_EXTENT = 20;

export const clampScale = (scale) => Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale));

export function worldToScreen(view, x, y) {
  return { sx: view.width / 2 + (x - view.cx) * view.scale, sy: view.height / 2 - (y - view.cy) * view.scale };
}

export function screenToWorld(view, sx, sy) {
  return { x: view.cx + (sx - view.width / 2) / view.scale, y: view.cy - (sy - view.height / 2) / view.scale };
}

// The view zoomed by `factor` so that the world point under (sx, sy) stays there.
export function zoomAt(view, sx, sy, factor) {
  const anchor = screenToWorld(view, sx, sy);
  const scale = clampScale(view.scale * factor);
  return {
    ...view, scale,
    cx: anchor.x - (sx - view.width / 2) / scale,
    cy: anchor.y + (sy - view.height / 2) / scale,
  };
}

// Moves what is shown by (dx, dy) screen pixels: a positive dx shows more of the east.
export function panBy(view, dx, dy) {
  return { ...view, cx: view.cx + dx / view.scale, cy: view.cy - dy / view.scale };
}

// Centred on a placement, close enough to see it.
export function centreOn(view, x, y) {
  return { ...view, cx: x, cy: y, scale: view.scale < 1.5 ? 3 : view.scale };
}

// Every point in sight, their bounding box centred.
export function fitPoints(view, points) {
  if (points.length === 0) return view;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const [minX, maxX, minY, maxY] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const scale = Math.min((view.width - FIT_MARGIN) / Math.max(FIT_MIN_EXTENT, maxX - minX),
    (view.height - FIT_MARGIN) / Math.max(FIT_MIN_EXTENT, maxY - minY));
  return { ...view, cx: (minX + maxX) / 2, cy: (minY + maxY) / 2, scale: Math.min(8, Math.max(0.035, scale)) };
}

// Whether the screen point (sx, sy) is within `radius` pixels of world point p.
export function hits(view, p, sx, sy, radius = HIT_RADIUS) {
  const at = worldToScreen(view, p.x, p.y);
  return Math.hypot(at.sx - sx, at.sy - sy) <= radius;
}
