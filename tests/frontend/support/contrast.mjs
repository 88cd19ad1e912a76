// Contrast checks that axe-core leaves to a person, measured in the page in
// both schemes of the default look.
// Functions passed to page.evaluate run in the page.
/* global document, getComputedStyle */
import { SCHEMES, applyScheme } from './appearance.mjs';

const SCHEME_NAMES = Object.keys(SCHEMES);

// Contrast of a foreground colour with the background behind it, both as
// computed styles, by WCAG 2's formula. Colours with alpha are laid over
// the background first. Runs in the page: the canvas turns any CSS colour
// (color-mix results included) into RGBA bytes.
function pageContrasts(checks) {
  const context = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  const rgba = (color) => {
    context.clearRect(0, 0, 1, 1);
    context.fillStyle = '#000';
    context.fillStyle = color;
    context.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
    return [r, g, b, a / 255];
  };
  const over = ([r, g, b, a], [br, bg, bb]) => [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a)];
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((byte) => {
      const c = byte / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => {
    const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
  };
  const colorsIn = (text) => text.match(/(?:rgba?|color)\([^)]*\)/g) || [];
  return checks.map(({ what, selector, property, behind }) => {
    const element = document.querySelector(selector);
    const backing = rgba(getComputedStyle(document.querySelector(behind)).backgroundColor);
    const style = getComputedStyle(element);
    // Text on a gradient must reach the ratio on each of its stops.
    const backgrounds = property === 'color'
      ? colorsIn(style.backgroundImage).concat(style.backgroundImage === 'none' ? [style.backgroundColor] : [])
      : [getComputedStyle(document.querySelector(behind)).backgroundColor];
    const foreground = over(rgba(style[property]), backing);
    const lowest = Math.min(...backgrounds.map((color) => ratio(foreground, over(rgba(color), backing))));
    return { what, ratio: Math.round(lowest * 100) / 100 };
  });
}

// The contrasts that axe leaves to a person: control borders (3:1 against
// the card) and text on gradients (4.5:1 on every stop), in both schemes.
export async function contrastShortfalls(page, checks) {
  const short = [];
  for (const scheme of SCHEME_NAMES) {
    await applyScheme(page, scheme);
    const measured = await page.evaluate(pageContrasts, checks.map(({ what, selector, property, behind }) => ({ what, selector, property, behind })));
    measured.forEach(({ what, ratio }, index) => {
      if (!(ratio >= checks[index].minimum)) short.push(`${scheme}: ${what} ${ratio}:1, needs ${checks[index].minimum}:1`);
    });
  }
  return short;
}
