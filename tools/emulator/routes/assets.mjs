// The news list of the API origin, and the pictures the web origin serves: item
// icons under /assets/icons/items-cache/ and news covers under /news-covers/. Both
// origins reach the same emulator, so every path works on either host.
//
// Redirected, missing, HTML and oversized pictures come from the fault queue
// (`redirect`, `status` with a body, `oversized`) like any other answer.

import { answer, jsonAnswer } from '../lib/answer.mjs';
import { jpegLike, pngImage } from '../lib/images.mjs';
import { JPEG_ICON_ID } from '../lib/news.mjs';

const CACHE_HEADERS = {
  'cache-control': 'public, max-age=3600',
  'last-modified': 'Tue, 01 Dec 2026 00:00:00 GMT',
};

const HTML_PAGE = '<!DOCTYPE html>\n<html><head><title>Cover</title></head><body>not a picture</body></html>\n';

export function registerAssetRoutes(router, state) {
  router.get('/api/launcher/updates', () => jsonAnswer(200, { updates: state.news }));

  // ID.png; the content type says PNG even for the JPEG, as a careless server would.
  router.get('/assets/icons/items-cache/:file', (ctx) => {
    const match = /^(0|[1-9][0-9]{0,9})\.png$/.exec(ctx.params.file);
    if (!match) return jsonAnswer(404, { error: 'not found' });
    const id = Number(match[1]);
    const body = id === JPEG_ICON_ID ? jpegLike() : pngImage(32, 32, id);
    return answer(200, body, { 'content-type': 'image/png', etag: `"icon-${id}"`, ...CACHE_HEADERS });
  });

  router.get('/news-covers/:file', (ctx) => {
    const { file } = ctx.params;
    if (file === 'page.html') return answer(200, HTML_PAGE, { 'content-type': 'image/png' });
    const match = /^([a-z0-9-]{1,40})\.png$/.exec(file);
    if (!match) return jsonAnswer(404, { error: 'not found' });
    let seed = 0;
    for (const c of match[1]) seed = (seed * 31 + c.charCodeAt(0)) % 997;
    return answer(200, pngImage(320, 160, seed), { 'content-type': 'image/png', etag: `"cover-${file}"`,
      ...CACHE_HEADERS });
  });
}
