// The real launcher window against the services emulator: the news view's
// covers arrive through the launcher's own image paths, and the covers the
// proxy refuses (a foreign host, a web page posing as a picture) show the
// placeholder. A screenshot of the view goes to the build's artifacts folder.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { emulatorControl } from '../support/emulator.mjs';
import { makeHome } from '../support/launcher-tools.mjs';
import {
  screenshotDisplay, signInThroughWindow, openLauncherWindow, waitFor,
} from '../support/window.mjs';

// Each card's id and what shows as its cover: the image's path and width
// once loaded, "placeholder", or "loading" while neither has settled.
const COVERS = `return [...document.querySelectorAll('#newsList .news-card')].map((card) => {
  const cover = card.querySelector('.news-cover');
  if (cover.tagName !== 'IMG') return [card.dataset.article, 'placeholder'];
  // A failed image is complete with no width until its error handler has
  // put the placeholder in its place.
  if (!cover.complete || cover.naturalWidth === 0) return [card.dataset.article, 'loading'];
  return [card.dataset.article, new URL(cover.src).pathname + ' ' + cover.naturalWidth];
});`;

describe('news in the launcher window', () => {
  it('loads covers through the proxy and shows the placeholder for refused ones', async (t) => {
    const home = await makeHome(t);
    await emulatorControl('POST', 'reset');
    const { driver } = await openLauncherWindow(t, home);
    await signInThroughWindow(driver);
    await emulatorControl('DELETE', 'requests');

    await driver.findElement({ css: '.sidebar [data-view="news"]' }).click();
    const covers = await waitFor(async () => {
      const shown = await driver.executeScript(COVERS);
      return shown.length > 0 && shown.every(([, state]) => state !== 'loading') && shown;
    }, { timeoutMs: 20000, what: 'every news cover to load or fall back to the placeholder' });
    assert.deepEqual(covers, [
      ['7', '/_talvo/news-covers/7 320'],
      ['8', '/_talvo/news-covers/8 320'],
      ['9', 'placeholder'],
      ['10', 'placeholder'],
      ['11', 'placeholder'],
    ]);

    // The page asked the proxy; the proxy asked the game's hosts, never the
    // foreign one (the emulator would have answered any host).
    const paths = (await emulatorControl('GET', 'requests')).map((request) => request.path);
    for (const expected of ['/api/launcher/updates', '/news-covers/winter.png', '/news-covers/patch.png', '/news-covers/page.html']) {
      assert.ok(paths.includes(expected), `${expected} in ${paths.join(', ')}`);
    }
    assert.ok(!paths.includes('/spotlight.png'), 'the foreign cover was fetched');

    await driver.executeScript('document.querySelector("section.view[data-view=news]").scrollTop = 0');
    await new Promise((resolve) => setTimeout(resolve, 600));  // the view's entrance animation
    const shot = await screenshotDisplay('window-news');
    assert.ok(shot.spread > 0.02, `screenshot ${shot.file} looks blank`);
  });
});
