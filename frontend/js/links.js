// Links out of the launcher: the fixed ones (forgotten password, the web
// site, the Android download) and every element with data-href.
import { linkOpener } from './link-rules.js';
import { dom, logFailure, shell } from './shell-state.js';

export function openLink(href) {
  const method = linkOpener(href);
  return shell.backend.call(method, href).catch(logFailure(method));
}

function onClick(id, handler) {
  dom(id)?.addEventListener('click', (event) => {
    event.preventDefault();
    handler();
  });
}

export function wireLinks({ webOrigin, webHost, apiOrigin }) {
  const external = (url) => () => shell.backend.call('OpenExternal', url).catch(logFailure('OpenExternal'));
  onClick('forgotPasswordLink', external(`${webOrigin}/forgot-password`));
  const footerLink = dom('webHostLink');
  if (footerLink) footerLink.textContent = webHost;
  onClick('webHostLink', external(webOrigin));
  const android = dom('androidButton');
  if (android && !android.dataset.href) android.dataset.href = `${apiOrigin}/Talvo.apk`;
  document.addEventListener('click', (event) => {
    const link = event.target.closest('[data-href]');
    if (!link) return;
    event.preventDefault();
    openLink(link.dataset.href);
  });
}
