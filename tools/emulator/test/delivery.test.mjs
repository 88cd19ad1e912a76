// Streamed answers: every piece arrives in order, and waiting for a slow
// reader leaves nothing behind on the response.

import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { describe, it } from 'node:test';

import { deliver } from '../lib/delivery.mjs';

// A response whose socket takes every write but asks the writer to wait for
// "drain" after each one, as a socket behind a slow reader does.
class PushingBackResponse extends EventEmitter {
  constructor() {
    super();
    this.written = [];
    this.ended = false;
    this.destroyed = false;
    this.socket = { destroyed: false };
    this.mostListeners = 0;
  }

  writeHead(status, headers) {
    this.head = { status, headers };
  }

  write(piece) {
    this.written.push(piece);
    setImmediate(() => this.emit('drain'));
    return false;
  }

  end() {
    this.ended = true;
    this.emit('close');
  }

  on(event, listener) {
    super.on(event, listener);
    this.mostListeners = Math.max(this.mostListeners, this.listenerCount('close'), this.listenerCount('drain'));
    return this;
  }
}

function streamOf(count) {
  return {
    status: 200,
    headers: { 'content-type': 'application/zip' },
    stream: {
      length: count,
      *pieces() {
        for (let i = 0; i < count; i += 1) yield Buffer.from([i & 0xff]);
      },
    },
  };
}

describe('streamed delivery', () => {
  it('writes every piece in order and holds at most one waiting listener', async () => {
    const res = new PushingBackResponse();
    await deliver(res, streamOf(1000));
    assert.equal(res.head.headers['content-length'], '1000');
    assert.deepEqual(Buffer.concat(res.written), Buffer.from(Array.from({ length: 1000 }, (_, i) => i & 0xff)));
    assert.equal(res.ended, true);
    assert.equal(res.mostListeners, 1);
    assert.equal(res.listenerCount('close'), 0);
    assert.equal(res.listenerCount('drain'), 0);
  });

  it('stops writing when the reader goes away while it waits', async () => {
    const res = new PushingBackResponse();
    res.write = function write(piece) {
      this.written.push(piece);
      setImmediate(() => {
        this.destroyed = true;
        this.emit('close');
      });
      return false;
    };
    await deliver(res, streamOf(50));
    assert.equal(res.written.length, 1);
    assert.equal(res.ended, false);
    assert.equal(res.listenerCount('close'), 0);
    assert.equal(res.listenerCount('drain'), 0);
  });
});
