// The news list the services publish at /api/launcher/updates, and the pictures the
// web origin serves for it. Covers point at the web origin, the API origin and hosts
// of nobody's, so a test sees which ones the launcher serves.

export const WEB_ORIGIN = 'https://talvo.test';
export const API_ORIGIN = 'https://api.talvo.test';

// Item icons that are not what their name says.
export const JPEG_ICON_ID = 13;

export function defaultNews() {
  return [
    {
      id: 7,
      title: 'Winter festival',
      slug: 'winter-festival',
      excerpt: 'Snow returns to the capital with a week of games & prizes.',
      published_at: '2026-12-01T18:30:00Z',
      url: `${WEB_ORIGIN}/news/winter-festival`,
      cover_image_url: `${WEB_ORIGIN}/news-covers/winter.png#top`,
      tags: ['event'],
    },
    {
      id: 8,
      title: 'Patch 1.4: <balance> changes',
      slug: 'patch-1-4',
      excerpt: 'Ranged weapons are weaker; "heavy" armour is lighter.',
      published_at: '2026-11-20T09:00:00Z',
      url: `${WEB_ORIGIN}/news/patch-1-4`,
      cover_image_url: `${API_ORIGIN}/news-covers/patch.png`,
      tags: ['patch', 'balance'],
    },
    {
      id: 9,
      title: 'Community spotlight',
      slug: 'community-spotlight',
      excerpt: 'Builders of the month, hosted elsewhere.',
      published_at: '2026-11-02T12:00:00Z',
      url: `${WEB_ORIGIN}/news/community-spotlight`,
      cover_image_url: 'https://images.example.net/spotlight.png',
      tags: [],
    },
    {
      id: 10,
      title: 'A cover that is a web page',
      slug: 'html-cover',
      excerpt: 'Its cover address answers with markup.',
      published_at: '2026-10-15T08:00:00Z',
      url: `${WEB_ORIGIN}/news/html-cover`,
      cover_image_url: `${WEB_ORIGIN}/news-covers/page.html`,
    },
    {
      id: 11,
      title: 'Server maintenance',
      slug: 'maintenance',
      excerpt: 'No cover at all.',
      published_at: '2026-10-01T06:00:00Z',
      url: `${WEB_ORIGIN}/news/maintenance`,
    },
  ];
}
