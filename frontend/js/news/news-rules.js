// The news cards' rules, without the DOM: what each card shows of an
// article from the services.

// "YYYY-MM-DD" of a time stamp in UTC; empty when it is not a time.
export function publicationDay(text) {
  if (typeof text !== 'string' || text === '') return '';
  const time = new Date(text);
  if (Number.isNaN(time.getTime())) return '';
  return time.toISOString().slice(0, 10);
}

// The card of one article: plain strings only, whatever the services sent.
// `cover` is the proxy path, or null for the drawn placeholder; `label` the
// first tag (null when none), a warning for "patch".
export function newsCard(article) {
  const text = (value) => (typeof value === 'string' ? value : '');
  const tags = Array.isArray(article?.tags) ? article.tags.filter((tag) => typeof tag === 'string' && tag !== '') : [];
  const cover = text(article?.cover_image_url).trim();
  const label = tags.length > 0 ? tags[0] : null;
  return {
    id: Number.isInteger(article?.id) ? article.id : null,
    title: text(article?.title),
    excerpt: text(article?.excerpt),
    day: publicationDay(article?.published_at),
    url: text(article?.url),
    cover: cover === '' ? null : cover,
    label,
    warning: label !== null && label.toLowerCase() === 'patch',
  };
}

// What the view shows for a loaded list: "empty" or "cards".
export function newsState(articles) {
  return Array.isArray(articles) && articles.length > 0 ? 'cards' : 'empty';
}
