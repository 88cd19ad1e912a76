// The page is assembled from fragments: each slot element is replaced whole
// by its fetched markup, and the dashboard's main area receives one section
// per view: built from its fragment for the views the shell needs at start,
// an empty section filled when the view first opens for the others
// (view-parts.js).
import { refreshAppIcons } from './app-icon.js';
import { mainArea } from './panes.js';

export const FIRST_GROUP = Object.freeze([
  { slot: 'titlebarSlot', url: 'views/_titlebar.html' },
  { slot: 'updatingSlot', url: 'views/_updating.html' },
]);

export const SECOND_GROUP = Object.freeze([
  { slot: 'sidebarSlot', url: 'views/_sidebar.html' },
  { slot: 'loginSlot', url: 'views/_login.html' },
  { slot: 'twofaModalSlot', url: 'views/_twofa_modal.html' },
]);

export async function fetchFragment(url) {
  const response = await fetch(url, { cache: 'no-store' });
  if (!response.ok) throw new Error(`fetch ${url}: ${response.status}`);
  return response.text();
}

// The markup's nodes, made outside the page and with the season's icon
// already in every marked image. An image starts loading when it gets its
// source, so an image that entered the page with the default icon and was
// pointed at the season's afterwards would have loaded (and the web view
// decoded) both for nothing.
export function parseFragment(markup) {
  const template = document.createElement('template');
  template.innerHTML = markup;
  refreshAppIcons(template.content);
  return template.content;
}

// Fetches the group in parallel and fills every slot, or fails without
// changing any of them.
export async function loadSlotGroup(group) {
  const markup = await Promise.all(group.map(({ url }) => fetchFragment(url)));
  group.forEach(({ slot }, index) => {
    const element = document.getElementById(slot);
    if (element) element.replaceWith(parseFragment(markup[index]));
  });
  refreshAppIcons();
}

// Stands for a view until its parts are loaded.
function pendingSection(name) {
  return `<section class="view" data-view="${name}" data-parts="pending"></section>`;
}

export async function loadDashboardViews(names, builtAtStart) {
  const main = mainArea();
  if (!main) throw new Error('dashboard root is missing');
  const sections = await Promise.all(names.map((name) => (
    builtAtStart.includes(name) ? fetchFragment(`views/${name}.html`) : pendingSection(name))));
  main.replaceChildren(parseFragment(sections.join('\n')));
  refreshAppIcons();
}
