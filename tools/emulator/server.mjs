#!/usr/bin/env node
// Local stand-in for the Talvo game services, for development and tests.
//
//   node tools/emulator/server.mjs --port PORT --state-dir DIR
//
// Serves HTTPS on 127.0.0.1:PORT with a certificate from its own local CA (made in DIR
// on the first run), prints "emulator: listening on https://127.0.0.1:PORT" once ready
// and ends cleanly on SIGTERM or SIGINT. See README.md for the routes and the control
// endpoint.

import https from 'node:https';
import process from 'node:process';

import { createRequestHandler } from './lib/app.mjs';
import { USAGE, parseArgs } from './lib/cli.mjs';
import { EmulatorState } from './lib/state.mjs';
import { watchEventLoop } from './lib/stall-watch.mjs';
import { ensureTlsMaterial } from './lib/tls.mjs';

const HOST = '127.0.0.1';
// Generous, so a client's pooled connection outlives its idle time-out on our side
// and sequential requests really share one connection.
const KEEP_ALIVE_TIMEOUT_MS = 120_000;
const HEADERS_TIMEOUT_MS = KEEP_ALIVE_TIMEOUT_MS + 5_000;
// Longer than any answer should take to compute, shorter than a test's patience.
const STALL_REPORT_MS = 2_000;

function fail(message, code = 1) {
  process.stderr.write(`emulator: ${message}\n`);
  process.exit(code);
}

function main() {
  const parsed = parseArgs(process.argv.slice(2));
  if (parsed.error) fail(`${parsed.error}\n${USAGE}`, 2);
  const { port, stateDir } = parsed.options;

  let tls;
  try {
    tls = ensureTlsMaterial(stateDir);
  } catch (err) {
    fail(`tls setup in ${stateDir}: ${err.message}`);
  }

  const state = new EmulatorState({ stateDir });
  const server = https.createServer({ key: tls.keyPem, cert: tls.certPem });
  server.keepAliveTimeout = KEEP_ALIVE_TIMEOUT_MS;
  server.headersTimeout = HEADERS_TIMEOUT_MS;
  server.on('connection', (socket) => state.traffic.onConnection(socket));
  server.on('request', createRequestHandler(state));
  watchEventLoop({
    thresholdMs: STALL_REPORT_MS,
    report: (blockedMs) => process.stderr.write(
      `emulator: the event loop was blocked for ${blockedMs} ms (last request: ${state.lastRequest ?? 'none'})\n`),
  });
  // A refused handshake is the client's business (an untrusting test, a port probe).
  server.on('tlsClientError', () => {});
  server.on('error', (err) => fail(`cannot listen on ${HOST}:${port}: ${err.message}`));

  server.listen(port, HOST, () => {
    process.stdout.write(`emulator: listening on https://${HOST}:${server.address().port}\n`);
  });

  const stop = () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
    // Faults may hold responses open on timers; don't wait for them.
    setTimeout(() => process.exit(0), 1000).unref();
  };
  process.once('SIGTERM', stop);
  process.once('SIGINT', stop);
}

main();
