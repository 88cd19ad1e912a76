// Method + path dispatch. Patterns are literal segments and ":name" captures
// ("/api/launcher/news/:id"); the host name plays no part, because the launcher reaches
// every emulated origin at the same address.

import { errorAnswer } from './answer.mjs';

function compile(pattern) {
  const segments = pattern.split('/').slice(1);
  return (pathname) => {
    const parts = pathname.split('/').slice(1);
    if (parts.length !== segments.length) return null;
    const params = {};
    for (let i = 0; i < segments.length; i += 1) {
      const segment = segments[i];
      if (segment.startsWith(':')) {
        if (parts[i] === '') return null;
        try {
          params[segment.slice(1)] = decodeURIComponent(parts[i]);
        } catch {
          return null;
        }
      } else if (segment !== parts[i]) {
        return null;
      }
    }
    return params;
  };
}

export class Router {
  #routes = [];

  // handler(ctx) returns an answer record (./answer.mjs) or a promise of one.
  add(method, pattern, handler) {
    this.#routes.push({ method, match: compile(pattern), handler });
    return this;
  }

  get(pattern, handler) { return this.add('GET', pattern, handler); }
  post(pattern, handler) { return this.add('POST', pattern, handler); }
  put(pattern, handler) { return this.add('PUT', pattern, handler); }
  delete(pattern, handler) { return this.add('DELETE', pattern, handler); }
  patch(pattern, handler) { return this.add('PATCH', pattern, handler); }

  // Returns { handler, params } or { answer } with the 404 or 405 to send.
  // HEAD is served by the GET route; the HTTP layer leaves the body out.
  resolve(method, pathname) {
    const wanted = method === 'HEAD' ? 'GET' : method;
    const allowed = [];
    for (const route of this.#routes) {
      const params = route.match(pathname);
      if (!params) continue;
      if (route.method === wanted) return { handler: route.handler, params };
      allowed.push(route.method);
    }
    if (allowed.length > 0) {
      const reply = errorAnswer(405, 'method not allowed');
      reply.headers.allow = [...new Set(allowed)].join(', ');
      return { answer: reply };
    }
    return { answer: errorAnswer(404, 'not found') };
  }
}
