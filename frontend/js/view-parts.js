// Loads a dashboard view's parts the first time it opens (see views.js for
// what a view declares). Until then the view is an empty section of the main
// area, so navigation, the sidebar's marks and the view order work as for a
// built view, while the start pays for neither its markup, nor its styles,
// nor its script.
import { applyPermissionGating } from './authority.js';
import { refreshAppIcons } from './app-icon.js';
import { fetchFragment, parseFragment } from './fragments.js';
import { viewParts } from './views.js';

const loading = new Map(); // view name -> promise of its parts being in
const linked = new Map(); // stylesheet URL -> promise of it having loaded

// Links a stylesheet once; resolves when it has loaded, so a view never
// shows without its styles.
function linkStylesheet(url) {
  if (!linked.has(url)) {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = url;
    const loaded = new Promise((resolve, reject) => {
      link.addEventListener('load', resolve, { once: true });
      link.addEventListener('error', () => reject(new Error(`stylesheet ${url} did not load`)), { once: true });
    });
    document.head.append(link);
    linked.set(url, loaded);
    loaded.catch(() => linked.delete(url));
  }
  return linked.get(url);
}

// The fragment's section gives the placeholder its attributes and content;
// the placeholder element itself stays, so references to it stay valid.
function fillSection(section, markup) {
  const loaded = parseFragment(markup).querySelector('section.view');
  if (!loaded) throw new Error(`views/${section.dataset.view}.html has no view section`);
  for (const { name, value } of loaded.attributes) {
    if (name !== 'class') section.setAttribute(name, value);
  }
  for (const name of loaded.classList) section.classList.add(name);
  section.replaceChildren(...loaded.childNodes);
}

async function loadParts(name, section) {
  const parts = viewParts(name);
  const [markup] = await Promise.all([
    fetchFragment(`views/${name}.html`),
    ...parts.styles.map(linkStylesheet),
    parts.module ? parts.module() : null,
  ]);
  fillSection(section, markup);
  applyPermissionGating(section);
  refreshAppIcons();
  delete section.dataset.parts;
  if (parts.module) (await parts.module()).startView(section);
}

// Resolves once the view's parts are in; at once for a view built at start
// or loaded before. A failed load is tried again at the next opening.
export function loadViewParts(name, section) {
  if (section.dataset.parts !== 'pending') return Promise.resolve();
  if (!loading.has(name)) {
    const done = loadParts(name, section);
    loading.set(name, done);
    done.catch(() => loading.delete(name));
  }
  return loading.get(name);
}
