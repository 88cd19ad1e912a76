// Serves the launcher's page over loopback HTTP exactly as the binary embeds
// it: every path listed in the build's GResource map, from the front-end
// folder or the build's generated folder, and nothing else.
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const buildDir = process.env.TALVO_BUILD_DIR || path.join(repoRoot, 'build');
const sourceDir = path.join(repoRoot, 'frontend');
const generatedDir = path.join(buildDir, 'frontend-generated');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

// page path -> file, from <file alias="page path">file</file> or
// <file>page path</file>, looked up in the source folder first.
async function pageFiles() {
  const xml = await readFile(path.join(generatedDir, 'frontend.gresource.xml'), 'utf8').catch(() => {
    throw new Error(`no ${generatedDir}/frontend.gresource.xml: build the talvo_frontend target first`);
  });
  const files = new Map();
  for (const match of xml.matchAll(/<file(?: alias="([^"]+)")?>([^<]+)<\/file>/g)) {
    const [, alias, file] = match;
    files.set(alias || file, file);
  }
  return files;
}

async function readPageFile(file) {
  try {
    return await readFile(path.join(sourceDir, file));
  } catch {
    return readFile(path.join(generatedDir, file));
  }
}

// The launcher's Content-Security-Policy, read from the one place it is
// written, so the page runs here under the policy it runs under in the
// window.
async function contentSecurityPolicy() {
  const header = await readFile(path.join(repoRoot, 'app', 'content_policy.h'), 'utf8');
  const literal = header.match(/kLauncherContentSecurityPolicy\[\] =([^;]*(?:;[^;]*)*?");/);
  if (!literal) throw new Error('no kLauncherContentSecurityPolicy in app/content_policy.h');
  const policy = [...literal[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]).join('');
  return policy.replaceAll('{web-origin}', await webOrigin());
}

// The web origin the page was built with, which the policy names as its one
// frame source.
async function webOrigin() {
  const settings = await readFile(path.join(generatedDir, 'js', 'build-settings.js'), 'utf8');
  const origin = settings.match(/export const webOrigin = '([^']+)';/);
  if (!origin) throw new Error(`no webOrigin in ${generatedDir}/js/build-settings.js`);
  return origin[1];
}

// Starts the server on a free port; resolves with { origin, close }.
export async function startPageServer() {
  const files = await pageFiles();
  const policy = await contentSecurityPolicy();
  const server = http.createServer(async (request, response) => {
    let pagePath = decodeURIComponent(new URL(request.url, 'http://page').pathname).replace(/^\/+/, '');
    if (pagePath === '') pagePath = 'index.html';
    const file = files.get(pagePath);
    if (!file) {
      response.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    try {
      const body = await readPageFile(file);
      response.writeHead(200, {
        'content-type': TYPES[path.extname(pagePath)] || 'application/octet-stream',
        'cache-control': 'no-store',
        'content-security-policy': policy,
      });
      response.end(body);
    } catch (error) {
      response.writeHead(500, { 'content-type': 'text/plain' }).end(String(error));
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
