// The news view against the fake backend: cards with their texts kept text,
// covers through the launcher's image paths with a placeholder for one that
// fails, "Read more" through OpenExternal, the failure with its Retry and
// the empty list; and the audit (axe, contrast) in both schemes with
// screenshots at the three window sizes.
// Functions passed to the page run there.
/* global window, document */
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { pngImage } from '../../../tools/emulator/lib/images.mjs';
import { PLAYER, openDashboard, startBrowser, stopBrowser } from '../support/browser.mjs';
import { auditAtEverySize } from '../support/view-audit.mjs';

before(startBrowser);
after(stopBrowser);

const COVER = pngImage(320, 160, 7);

// Cover 7 loads; cover 8 answers as the proxy does for an upstream that sent
// no picture.
async function routeCovers(page) {
  await page.route('**/_talvo/news-covers/7', (route) => route.fulfill({ status: 200, contentType: 'image/png', body: COVER }));
  await page.route('**/_talvo/news-covers/8', (route) => route.fulfill({
    status: 502, contentType: 'text/plain; charset=utf-8', body: 'image unavailable\n',
  }));
}

// `beforeOpen` runs in the page once the dashboard shows, before the view opens.
async function openNews(t, {
  setup = () => window.talvoFake.answer('GetNews', window.talvoFake.sampleNews()), arg, beforeOpen,
} = {}) {
  const opened = await openDashboard(t, PLAYER, { setup, arg, beforeLoad: routeCovers });
  if (beforeOpen) await opened.page.evaluate(beforeOpen);
  await opened.page.click('.sidebar [data-view="news"]');
  return opened;
}

function cards(page) {
  return page.$$eval('#newsList .news-card', (items) => items.map((item) => ({
    id: item.dataset.article,
    label: item.querySelector('.news-tag')?.textContent ?? null,
    warning: item.querySelector('.news-tag')?.classList.contains('news-tag-warning') ?? false,
    day: item.querySelector('.news-date')?.textContent ?? null,
    title: item.querySelector('.news-title').textContent,
    excerpt: item.querySelector('.news-excerpt').textContent,
    more: item.querySelector('.news-more').textContent,
  })));
}

// Settles when every cover has loaded or been replaced by the placeholder.
function coversSettled(page) {
  return page.waitForFunction(() => [...document.querySelectorAll('#newsList .news-cover')]
    .every((cover) => cover.tagName !== 'IMG' || (cover.complete && cover.naturalWidth > 0)));
}

describe('news view', () => {
  it('shows one card per article, texts as text, the first tag as label', async (t) => {
    const { page, errors } = await openNews(t);
    await page.waitForSelector('#newsList .news-card');
    assert.deepEqual(await cards(page), [
      { id: '7', label: 'event', warning: false, day: '2026-12-01', title: 'Winter festival',
        excerpt: 'Snow returns with a week of games & prizes.', more: 'Read more →' },
      { id: '8', label: 'patch', warning: true, day: '2026-11-21', title: 'Patch 1.4: <balance> changes',
        excerpt: '<img src=x data-evil="1"> is text here.', more: 'Read more →' },
      { id: '9', label: null, warning: false, day: '2026-11-02', title: 'Community spotlight',
        excerpt: 'Builders of the month.', more: 'Read more →' },
    ]);
    assert.equal(await page.locator('[data-evil], #newsList balance').count(), 0, 'no markup from the services');
    assert.equal(await page.locator('#newsStatus').isVisible(), false);
    assert.deepEqual(errors, []);
  });

  it('loads covers through the image paths and draws the placeholder for a failed or missing one', async (t) => {
    const { page } = await openNews(t);
    await page.waitForSelector('#newsList .news-card');
    await coversSettled(page);
    const covers = await page.$$eval('#newsList .news-card', (items) => items.map((item) => {
      const cover = item.querySelector('.news-cover');
      return cover.tagName === 'IMG' ? `image ${new URL(cover.src).pathname} ${cover.naturalWidth}` : cover.className;
    }));
    assert.deepEqual(covers, [
      'image /_talvo/news-covers/7 320',
      'news-cover news-cover-placeholder',
      'news-cover news-cover-placeholder',
    ]);
  });

  it('opens the article with OpenExternal from "Read more"', async (t) => {
    const { page, callsTo } = await openNews(t);
    await page.getByRole('button', { name: 'Read more: Patch 1.4: <balance> changes' }).click();
    await page.waitForFunction(() => window.talvoFake.callsTo('OpenExternal').length === 1);
    assert.deepEqual(await callsTo('OpenExternal'), [['https://talvo.test/news/patch-1-4']]);
  });

  it('says when the server could not be reached and loads again from Retry', async (t) => {
    const { page, callsTo } = await openNews(t, { setup: () => window.talvoFake.fail('GetNews', 'offline') });
    await page.waitForSelector('#newsFailed:not(.hide)');
    assert.equal(await page.locator('#newsFailed').innerText(), 'Couldn\'t reach the server. Retry');
    assert.equal(await page.locator('#newsStatus').isVisible(), false);
    await page.evaluate(() => window.talvoFake.answer('GetNews', window.talvoFake.sampleNews()));
    const before = (await callsTo('GetNews')).length;
    await page.click('#newsRetry');
    await page.waitForSelector('#newsList .news-card');
    assert.equal((await callsTo('GetNews')).length, before + 1);
    assert.equal(await page.locator('#newsFailed').isVisible(), false);
  });

  it('says so when nothing is published, and "Loading" while it waits', async (t) => {
    // The view's GetNews waits until the test lets it go.
    const { page } = await openNews(t, {
      beforeOpen: () => {
        window.heldNews = [];
        window.talvoFake.answer('GetNews', () => new Promise((resolve) => { window.heldNews.push(resolve); }));
      },
    });
    await page.waitForFunction(() => window.heldNews.length === 1);
    assert.equal(await page.locator('#newsStatus').innerText(), 'Loading latest updates…');
    assert.equal(await page.locator('#newsList > li').count(), 0);
    await page.evaluate(() => window.heldNews.forEach((resolve) => resolve([])));
    await page.waitForFunction(() => document.getElementById('newsStatus').textContent === 'No updates published yet.');
    assert.equal(await page.locator('#newsList > li').count(), 0);
    assert.equal(await page.locator('#newsFailed').isVisible(), false);
  });

  it('finds nothing serious in either scheme and fits all three window sizes', async (t) => {
    const opened = await openNews(t);
    const { page, screenshot } = opened;
    await page.waitForSelector('#newsList .news-card');
    await coversSettled(page);
    await page.mouse.move(0, 0);
    const findings = [];
    findings.push(...(await auditAtEverySize(page, screenshot, {
      view: 'news',
      boxes: '.news-card, .news-title, .news-more',
    })));
    assert.deepEqual(findings, []);
  });
});
