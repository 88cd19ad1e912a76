// The news cards' rules: the UTC publication day, the label and its warning
// style, the cover or placeholder, and strings only whatever the services sent.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { newsCard, newsState, publicationDay } from '../../../frontend/js/news/news-rules.js';

describe('publication day', () => {
  it('reads the day in UTC, empty for anything that is not a time', () => {
    const cases = [
      ['2026-12-01T18:30:00Z', '2026-12-01'],
      ['2026-12-01T23:30:00-02:00', '2026-12-02'],
      ['2026-12-01T00:30:00+02:00', '2026-11-30'],
      ['not a time', ''],
      ['', ''],
      [null, ''],
      [1733000000, ''],
    ];
    for (const [text, day] of cases) assert.equal(publicationDay(text), day, String(text));
  });
});

describe('news card', () => {
  it('shows the first tag as its label, a warning only for "patch"', () => {
    const cases = [
      [['patch', 'event'], 'patch', true],
      [['Patch'], 'Patch', true],
      [['event', 'patch'], 'event', false],
      [[], null, false],
      [undefined, null, false],
      [[7, 'late'], 'late', false],
    ];
    for (const [tags, label, warning] of cases) {
      const card = newsCard({ id: 1, tags });
      assert.deepEqual([card.label, card.warning], [label, warning], JSON.stringify(tags));
    }
  });

  it('keeps the proxy path as the cover and draws a placeholder for none', () => {
    assert.equal(newsCard({ cover_image_url: '/_talvo/news-covers/7' }).cover, '/_talvo/news-covers/7');
    for (const value of [undefined, '', '   ', null, 42]) assert.equal(newsCard({ cover_image_url: value }).cover, null);
  });

  it('turns whatever the services sent into plain strings', () => {
    const card = newsCard({ id: '9', title: { html: '<b>' }, excerpt: ['x'], url: 5, published_at: 'soon' });
    assert.deepEqual(card, {
      id: null, title: '', excerpt: '', day: '', url: '', cover: null, label: null, warning: false,
    });
    assert.equal(newsCard({ title: '<img src=x onerror=alert(1)>' }).title, '<img src=x onerror=alert(1)>');
  });

  it('tells an empty list from one with cards', () => {
    assert.equal(newsState([]), 'empty');
    assert.equal(newsState(null), 'empty');
    assert.equal(newsState([{ id: 1 }]), 'cards');
  });
});
