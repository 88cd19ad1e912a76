// The audit every view passes: in both colour schemes and at the three
// window sizes, no serious accessibility finding and nothing wider than its
// box, with a screenshot of each.
/* global document */
import assert from 'node:assert/strict';

import { applyScheme } from './appearance.mjs';
import { seriousFindings } from './axe.mjs';

export const WINDOW_SIZES = Object.freeze([[1024, 700], [1280, 800], [1920, 1080]]);

// `view`: the data-view of the section to look in (the whole page when
// absent); `boxes`: the selector of what must fit its box; `name`: the
// screenshots' name; `perScheme(scheme)`: findings of the scheme's own
// (contrast checks). Returns the findings; overflow fails at once.
export async function auditAtEverySize(page, screenshot, { view, boxes, name = view, perScheme }) {
  const findings = [];
  for (const scheme of ['dark', 'light']) {
    await applyScheme(page, scheme);
    if (perScheme) findings.push(...(await perScheme(scheme)));
    for (const [width, height] of WINDOW_SIZES) {
      await page.setViewportSize({ width, height });
      findings.push(...(await seriousFindings(page)).map((finding) => `${scheme} ${width}x${height}: ${finding}`));
      const overflow = await page.evaluate(({ section, selector }) => {
        const root = section ? document.querySelector(`section.view[data-view="${section}"]`) : document;
        return [...root.querySelectorAll(selector)]
          .filter((node) => node.scrollWidth > node.clientWidth + 1).map((node) => node.id || node.className);
      }, { section: view, selector: boxes });
      assert.deepEqual(overflow, [], `${scheme} ${width}x${height}: nothing wider than its box`);
      await screenshot(`page-${name}-${scheme}-${width}x${height}`);
    }
  }
  return findings;
}
