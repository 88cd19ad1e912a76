// Writes an answer record to the HTTP response, either plainly or the way a queued
// fault says: late and in pieces ("slow"), cut off by a dropped socket ("drop"),
// with a Content-Length the body never reaches before the connection ends
// ("truncate"), or without a length and never ending ("endless").

import { setTimeout as sleep } from 'node:timers/promises';

function headersOf(reply, contentLength) {
  return { ...reply.headers, 'content-length': String(contentLength) };
}

function gone(res) {
  return res.destroyed || res.socket === null || res.socket.destroyed;
}

// Resolves once `data` has been handed to the socket; writing nothing resolves at once.
function writeChunk(res, data) {
  return new Promise((resolve) => {
    if (data.length === 0) {
      resolve();
      return;
    }
    res.write(data, () => resolve());
  });
}

// Half of the body, so a cut answer always delivers less than it declares.
function firstHalf(body) {
  return body.subarray(0, Math.floor(body.length / 2));
}

// How long a cut connection stays open after its last bytes, so the client reads
// the headers and partial body before the connection ends.
const SETTLE_MS = 20;

// An endless answer stops here all the same, so a client that never gives up
// can't fill the disk of the machine running the tests.
export const ENDLESS_CAP_BYTES = 1024 * 1024 * 1024;
const ENDLESS_PIECE = Buffer.alloc(64 * 1024, 0x41);

// Resolves when the response takes more bytes or goes away, and leaves no
// listener behind either way: a large answer waits here thousands of times,
// and every listener left on "close" would run (and search the others to
// remove itself) when the response ends.
function drained(res) {
  return new Promise((resolve) => {
    const done = () => {
      res.off('drain', done);
      res.off('close', done);
      resolve();
    };
    res.on('drain', done);
    res.on('close', done);
  });
}

// An answer too large to hold: reply.stream is { length, pieces() } and each
// piece is written once the socket took the one before.
async function deliverStream(res, reply) {
  res.writeHead(reply.status, headersOf(reply, reply.stream.length));
  for (const piece of reply.stream.pieces()) {
    if (gone(res)) return;
    if (!res.write(piece)) await drained(res);
  }
  if (!gone(res)) res.end();
}

export async function deliver(res, reply, delivery = { kind: 'normal' }) {
  switch (delivery.kind) {
    case 'normal':
      if (reply.stream) {
        await deliverStream(res, reply);
        return;
      }
      res.writeHead(reply.status, headersOf(reply, reply.body.length));
      res.end(reply.body);
      return;

    case 'slow': {
      if (delivery.delayMs > 0) await sleep(delivery.delayMs);
      if (gone(res)) return;
      res.writeHead(reply.status, headersOf(reply, reply.body.length));
      res.flushHeaders();
      const size = Math.ceil(reply.body.length / delivery.chunks);
      for (let i = 0; i < delivery.chunks; i += 1) {
        if (delivery.chunkDelayMs > 0) await sleep(delivery.chunkDelayMs);
        if (gone(res)) return;
        await writeChunk(res, reply.body.subarray(i * size, (i + 1) * size));
      }
      res.end();
      return;
    }

    case 'drop':
      if (delivery.at === 'before-headers') {
        res.socket?.destroy();
        return;
      }
      res.writeHead(reply.status, headersOf(reply, reply.body.length));
      res.flushHeaders();
      await writeChunk(res, firstHalf(reply.body));
      await sleep(SETTLE_MS);
      res.socket?.destroy();
      return;

    case 'truncate':
      // Declared length is never 0, so even an empty answer comes up short.
      res.writeHead(reply.status, headersOf(reply, Math.max(reply.body.length, 1)));
      res.flushHeaders();
      await writeChunk(res, firstHalf(reply.body));
      await sleep(SETTLE_MS);
      // A clean close (TLS close_notify, then FIN), unlike "drop".
      res.socket?.end();
      return;

    case 'endless': {
      // No Content-Length: the body is chunked and goes on after the answer's
      // own bytes until the client goes away (or the cap).
      const headers = { ...reply.headers };
      delete headers['content-length'];
      res.writeHead(reply.status, headers);
      await writeChunk(res, reply.body);
      for (let sent = reply.body.length; sent < ENDLESS_CAP_BYTES && !gone(res); sent += ENDLESS_PIECE.length) {
        await writeChunk(res, ENDLESS_PIECE);
      }
      if (!gone(res)) res.end();
      return;
    }

    default:
      throw new Error(`unknown delivery ${delivery.kind}`);
  }
}
