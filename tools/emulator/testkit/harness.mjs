// Starts a real emulator process for a test file and talks to it the way the launcher
// does: HTTPS to 127.0.0.1 under a service host name, trusting only the emulator's CA.
// Lives outside test/ because the test runner would run every module found there.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SERVER_SCRIPT = fileURLToPath(new URL('../server.mjs', import.meta.url));
export const API_HOST = 'api.talvo.test';

const START_TIMEOUT_MS = 10_000;

// Resolves with { port, stateDir, ca, child, stderr, stop } once the listening line
// appears; stderr() is what the emulator has written there so far.
// stop() sends SIGTERM and resolves with the exit { code, signal }.
export async function startEmulator({ stateDir } = {}) {
  const ownDir = stateDir === undefined;
  const dir = stateDir ?? fs.mkdtempSync(path.join(os.tmpdir(), 'talvo-emulator-test-'));
  const child = spawn(process.execPath, [SERVER_SCRIPT, '--port', '0', '--state-dir', dir], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });

  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal }));
  });

  const port = await new Promise((resolve, reject) => {
    let stdout = '';
    const timer = setTimeout(() => reject(new Error(`emulator did not start: ${stderr}`)), START_TIMEOUT_MS);
    child.stdout.on('data', (d) => {
      stdout += d;
      const m = /^emulator: listening on https:\/\/127\.0\.0\.1:(\d+)$/m.exec(stdout);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    exited.then(({ code }) => {
      clearTimeout(timer);
      reject(new Error(`emulator exited with ${code}: ${stderr}`));
    });
  });

  const ca = fs.readFileSync(path.join(dir, 'ca.crt'));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    const result = await exited;
    if (ownDir) fs.rmSync(dir, { recursive: true, force: true });
    return result;
  };
  return { port, stateDir: dir, ca, child, stderr: () => stderr, stop };
}

// One HTTPS request. Resolves with { status, headers, body, connectionReused } when the
// answer is complete; rejects on any transport error. `onResponse` sees the response
// before its body is read (for tests of cut answers).
export function request(emu, { method = 'GET', path: target = '/', body, headers = {},
  agent, servername = API_HOST, ca = emu.ca, onResponse, signal } = {}) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined || Buffer.isBuffer(body) ? body
      : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
    const req = https.request({
      host: '127.0.0.1',
      port: emu.port,
      method,
      path: target,
      servername,
      // null: trust only the system's roots, as a client without the emulator CA would.
      ca: ca ?? undefined,
      agent: agent ?? false,
      signal,
      headers: {
        host: servername,
        ...(payload ? { 'content-type': 'application/json', 'content-length': payload.length } : {}),
        ...headers,
      },
    }, (res) => {
      onResponse?.(res);
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({
        status: res.statusCode,
        headers: res.headers,
        body: Buffer.concat(parts),
        connectionReused: req.reusedSocket,
      }));
      // A cut answer rejects with what did arrive, for the test to inspect.
      const cut = (err) => reject(Object.assign(err ?? new Error('aborted'), {
        received: Buffer.concat(parts), headers: res.headers, status: res.statusCode,
      }));
      res.on('error', cut);
      res.on('aborted', () => cut());
    });
    req.on('error', reject);
    req.end(payload);
  });
}

export async function requestJson(emu, options) {
  const reply = await request(emu, options);
  return { ...reply, json: JSON.parse(reply.body.toString('utf8')) };
}

// Control endpoint helper: JSON in, JSON out, on a fresh connection each time.
export function control(emu, method, target, body) {
  return requestJson(emu, { method, path: `/__emulator/${target}`, body });
}

export const DEMO_PLAYER = Object.freeze({ email: 'player@talvo.test', password: 'player-demo-pass' });
export const DEMO_STAFF = Object.freeze({ email: 'staff@talvo.test', password: 'staff-demo-pass' });

// Signs a demo account in; resolves to its bearer token.
export async function signIn(emu, account = DEMO_PLAYER) {
  const login = await requestJson(emu, { method: 'POST', path: '/api/launcher/login', body: account });
  return login.json.token;
}

// A FormData as bytes with its Content-Type, encoded by Node itself: the form
// a test sends where the launcher would send multipart/form-data.
export async function encodeForm(form) {
  const built = new Response(form);
  return { body: Buffer.from(await built.arrayBuffer()), type: built.headers.get('content-type') };
}
