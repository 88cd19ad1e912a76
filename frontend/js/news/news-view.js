// The news view: one card per published article, its cover through the
// launcher's own image paths (a drawn placeholder when there is none or it
// fails to load), and "Read more" opening the article in the browser. Every
// text from the services is set as text, never as markup.
import { registerViewLoader } from '../navigation.js';
import { dom, logFailure, shell } from '../shell-state.js';
import { newsCard, newsState } from './news-rules.js';

const SVG = 'http://www.w3.org/2000/svg';

function showStatus(text) {
  const status = dom('newsStatus');
  status.textContent = text;
  status.classList.toggle('hide', text === '');
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function icon(name) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('class', 'icon');
  svg.setAttribute('aria-hidden', 'true');
  const use = document.createElementNS(SVG, 'use');
  use.setAttribute('href', `#${name}`);
  svg.append(use);
  return svg;
}

function placeholder() {
  const box = element('div', 'news-cover news-cover-placeholder');
  box.append(icon('i-news'));
  return box;
}

function cover(card) {
  if (!card.cover) return placeholder();
  const image = element('img', 'news-cover');
  image.alt = '';
  image.decoding = 'async';
  image.addEventListener('error', () => image.replaceWith(placeholder()), { once: true });
  image.src = card.cover;
  return image;
}

function articleItem(card) {
  const item = element('li', 'news-item');
  const article = element('article', 'card news-card');
  if (card.id !== null) article.dataset.article = String(card.id);
  article.append(cover(card));
  const body = element('div', 'news-body');
  const meta = element('p', 'news-meta');
  if (card.label !== null) meta.append(element('span', card.warning ? 'news-tag news-tag-warning' : 'news-tag', card.label));
  if (card.day) {
    const time = element('time', 'news-date', card.day);
    time.dateTime = card.day;
    meta.append(time);
  }
  body.append(meta, element('h2', 'news-title', card.title), element('p', 'news-excerpt', card.excerpt));
  const more = element('button', 'button button-outline news-more', 'Read more');
  more.type = 'button';
  more.append(' ', element('span', 'news-arrow', '→'));
  more.lastChild.setAttribute('aria-hidden', 'true');
  more.setAttribute('aria-label', card.title ? `Read more: ${card.title}` : 'Read more');
  more.disabled = card.url === '';
  more.addEventListener('click', () => {
    shell.backend.call('OpenExternal', card.url).catch(logFailure('OpenExternal'));
  });
  body.append(more);
  article.append(body);
  item.append(article);
  return item;
}

export async function loadNews() {
  const list = dom('newsList');
  dom('newsFailed').classList.add('hide');
  list.replaceChildren();
  showStatus('Loading latest updates…');
  let articles;
  try {
    articles = await shell.backend.call('GetNews');
  } catch (error) {
    logFailure('GetNews')(error);
    showStatus('');
    dom('newsFailed').classList.remove('hide');
    return;
  }
  if (newsState(articles) === 'empty') {
    showStatus('No updates published yet.');
    return;
  }
  showStatus('');
  list.replaceChildren(...articles.map((article) => articleItem(newsCard(article))));
}

// Runs once, when the view's parts are first in (views.js).
export function startView() {
  dom('newsRetry').addEventListener('click', () => {
    loadNews().catch(logFailure('news'));
  });
  registerViewLoader('news', loadNews);
}
