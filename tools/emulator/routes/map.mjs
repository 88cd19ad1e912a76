// The web site's world map page as the launcher frames it: a small document
// that answers the launcher's status requests with "ready". The launcher's
// page is cross-origin isolated (Cross-Origin-Embedder-Policy: require-corp),
// so a document it frames must allow being embedded across origins (CORP)
// and be isolated itself (COEP).

import { answer } from '../lib/answer.mjs';

export const MAP_PATH = '/map';

export const MAP_HEADERS = Object.freeze({
  'content-type': 'text/html; charset=utf-8',
  'cache-control': 'no-store',
  'cross-origin-embedder-policy': 'require-corp',
  'cross-origin-resource-policy': 'cross-origin',
  'cross-origin-opener-policy': 'same-origin',
});

// The parent's origin is a custom scheme's; a reply goes back to that origin,
// or to any when the parent's origin is opaque ("null" is no valid target).
const MAP_PAGE = `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Talvo World Map</title>
<style>body{margin:0;display:grid;place-items:center;height:100vh;background:#14202b;color:#e8e6f2;font:16px sans-serif}</style>
</head>
<body>
<main><h1>Talvo World Map</h1><p>Emulated map: terrain, objects and NPCs.</p></main>
<script>
window.addEventListener('message', (event) => {
  if (event.source !== window.parent || !event.data || event.data.type !== 'talvo:map-status-request') return;
  const target = event.origin === 'null' ? '*' : event.origin;
  event.source.postMessage({ type: 'talvo:map-status', state: 'ready', progress: 100 }, target);
});
</script>
</body>
</html>
`;

export function registerMapRoutes(router) {
  router.get(MAP_PATH, () => answer(200, MAP_PAGE, { ...MAP_HEADERS }));
}
