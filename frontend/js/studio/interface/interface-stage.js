// The visual stage, in two steps: which definitions a stage needs (loaded
// once each), and what to draw where (a list of drawing steps the painter
// carries out on a canvas). Interface data holds cycles (roots that name
// themselves as parent, children that name an ancestor): every id is loaded
// and drawn at most once per stage, and the tree is cut at MAX_DEPTH.
import {
  avatarModels, childrenOf, fontFor, modelMedia, modelPlaceholder, opacityAlpha, rootPlacement, spriteName,
  textColour, textLines,
} from './interface-rules.js';

export const MAX_DEPTH = 32;

// The definitions of the tree under `rootId`, by id: `load(id)` answers a
// definition or null (a failed load draws nothing there).
export async function loadTree(rootId, load) {
  const defs = new Map();
  let level = [rootId];
  for (let depth = 0; depth <= MAX_DEPTH && level.length > 0; depth += 1) {
    const fresh = level.filter((id) => !defs.has(id));
    for (const id of fresh) defs.set(id, null);
    const loaded = await Promise.all(fresh.map((id) => Promise.resolve(load(id)).catch(() => null)));
    const next = [];
    fresh.forEach((id, i) => {
      defs.set(id, loaded[i]);
      if (loaded[i]?.type === 0) next.push(...childrenOf(loaded[i]).map((child) => child.id));
    });
    level = next;
  }
  return defs;
}

const colourOr = (value, fallback) => {
  const n = Number(value);
  return Number.isInteger(n) && n > 0 ? `#${(n & 0xffffff).toString(16).padStart(6, '0')}` : fallback;
};

// One widget's drawing step; null for what isn't drawn.
function stepFor(id, def, x, y, { showTooltips, models3d }) {
  const width = Math.max(0, Math.trunc(Number(def.width) || 0));
  const height = Math.max(0, Math.trunc(Number(def.height) || 0));
  const base = { id, type: def.type, x, y, width, height, alpha: opacityAlpha(def.opacity) };
  switch (def.type) {
    case 0: return { ...base, kind: 'frame' };
    case 2:
    case 7: return {
      ...base,
      kind: 'grid',
      slotWidth: 32 + (Number(def.invSpritePadX) || 0),
      slotHeight: 32 + (Number(def.invSpritePadY) || 0),
    };
    case 3: return { ...base, kind: def.isFilled ? 'fill' : 'outline', colour: colourOr(def.disabledColor, '#000000') };
    case 4: return {
      ...base,
      kind: 'text',
      lines: textLines(def.disabledMessage),
      font: fontFor(def.fontIndex),
      colour: textColour(def),
      centred: def.centerText === true,
      shadow: def.textShadow === true,
    };
    case 5: {
      const { name, fetched } = spriteName(def);
      return { ...base, kind: 'sprite', name, fetched };
    }
    case 6: {
      const { mediaType, mediaId } = modelMedia(def);
      return { ...base, kind: 'model', mediaType, mediaId, label: modelPlaceholder(mediaType, mediaId), models3d };
    }
    case 8:
      if (!showTooltips) return null;
      return { ...base, kind: 'tooltip', text: String(def.disabledMessage || '(tooltip)') };
    default: return { ...base, kind: 'unknown', text: `? type=${def.type}` };
  }
}

// The drawing steps of the stage under `rootId` in `region`, parents
// before their children. Each step carries the widget's id and box, so the
// view can find what was clicked (the last step under the pointer).
export function planStage(rootId, defs, { region = 'Screen', showTooltips = false, models3d = false } = {}) {
  const root = defs.get(rootId);
  if (!root) return [];
  const place = rootPlacement(region, root);
  const steps = [];
  const drawn = new Set();
  const visit = (id, x, y, depth, def) => {
    if (!def || drawn.has(id) || depth > MAX_DEPTH) return;
    drawn.add(id);
    const step = stepFor(id, def, x, y, { showTooltips, models3d });
    if (step) steps.push(step);
    if (def.type !== 0) return;
    for (const child of childrenOf(def)) visit(child.id, x + child.x, y + child.y, depth + 1, defs.get(child.id));
  };
  visit(rootId, place.x, place.y, 0, { ...root, width: place.width, height: place.height });
  return steps;
}

// The widget under a point: the last step drawn there.
export function widgetAt(steps, px, py) {
  for (let i = steps.length - 1; i >= 0; i -= 1) {
    const s = steps[i];
    if (px >= s.x && py >= s.y && px < s.x + Math.max(s.width, 1) && py < s.y + Math.max(s.height, 1)) return s.id;
  }
  return null;
}

// Which avatar models a model widget of type 0 or 2 shows.
export { avatarModels };

const LINE_HEIGHT = { 8: 10, 11: 13, 12: 14 };

function drawText(ctx, step) {
  ctx.font = step.font;
  ctx.textBaseline = 'top';
  ctx.textAlign = step.centred ? 'center' : 'left';
  const size = Number.parseInt(/(\d+)px/.exec(step.font)[1], 10);
  const x = step.centred ? step.x + step.width / 2 : step.x;
  step.lines.forEach((line, i) => {
    const y = step.y + i * (LINE_HEIGHT[size] ?? size + 2);
    if (step.shadow) {
      ctx.fillStyle = '#000000';
      ctx.fillText(line, x + 1, y + 1);
    }
    ctx.fillStyle = step.colour;
    ctx.fillText(line, x, y);
  });
}

function drawLabel(ctx, step, text, colour) {
  ctx.font = '10px monospace';
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  ctx.fillStyle = colour;
  ctx.fillText(text, step.x + 2, step.y + 2, Math.max(step.width - 4, 8));
}

// Paints `steps` on a 2D context. `assets.sprite(name)` answers a drawable
// image, 'missing' or undefined (still loading); `assets.model(step)` a
// drawable image of a rendered model or undefined. `selected` is outlined.
export function paintStage(ctx, steps, assets, selected) {
  for (const step of steps) {
    ctx.save();
    ctx.globalAlpha = step.alpha;
    switch (step.kind) {
      case 'frame':
        ctx.strokeStyle = 'rgba(255, 255, 255, 0.18)';
        ctx.strokeRect(step.x + 0.5, step.y + 0.5, step.width - 1, step.height - 1);
        break;
      case 'grid':
        ctx.strokeStyle = 'rgba(255, 255, 255, 0.25)';
        for (let row = 0; row < step.height; row += 1) {
          for (let col = 0; col < step.width; col += 1) {
            ctx.strokeRect(step.x + col * step.slotWidth + 0.5, step.y + row * step.slotHeight + 0.5, 31, 31);
          }
        }
        break;
      case 'fill':
        ctx.fillStyle = step.colour;
        ctx.fillRect(step.x, step.y, step.width, step.height);
        break;
      case 'outline':
        ctx.strokeStyle = step.colour;
        ctx.strokeRect(step.x + 0.5, step.y + 0.5, step.width - 1, step.height - 1);
        break;
      case 'text':
        drawText(ctx, step);
        break;
      case 'sprite': {
        const image = step.fetched ? assets.sprite(step.name) : undefined;
        if (image && image !== 'missing') ctx.drawImage(image, step.x, step.y);
        else if (image === 'missing') drawLabel(ctx, step, 'named asset not found', '#ff8a80');
        else if (!step.fetched && step.name) drawLabel(ctx, step, step.name, '#b0bec5');
        break;
      }
      case 'model': {
        const image = step.models3d ? assets.model(step) : undefined;
        if (image) ctx.drawImage(image, step.x, step.y, step.width || image.width, step.height || image.height);
        else drawLabel(ctx, step, step.label, '#90caf9');
        break;
      }
      case 'tooltip':
        ctx.fillStyle = '#fff9c4';
        ctx.fillRect(step.x, step.y, step.width, step.height);
        drawLabel(ctx, step, step.text, '#000000');
        break;
      default:
        drawLabel(ctx, step, step.text, '#ff8a80');
    }
    ctx.restore();
    if (step.id === selected) {
      ctx.save();
      ctx.strokeStyle = '#4fc3f7';
      ctx.setLineDash([3, 2]);
      ctx.strokeRect(step.x - 0.5, step.y - 0.5, Math.max(step.width, 1) + 1, Math.max(step.height, 1) + 1);
      ctx.restore();
    }
  }
}
