// What reached the emulator since the last reset: connection and request counters and
// the recorded service requests.
//
// Counters describe service traffic only. A test drives the emulator through the
// control endpoint, often on connections of its own; counting those would make
// "100 requests over one connection" read as two or three connections. So:
//   connections  accepted TCP connections since the last reset, leaving out those that
//                carried only control requests (a connection that never completed a
//                request, such as a refused TLS handshake, counts)
//   requests     service requests (everything outside /__emulator/) since the last reset
// A connection from before a reset counts again once it carries a service request.

// Recorded requests kept at most; the oldest go first.
export const MAX_RECORDED = 10000;

export class Traffic {
  #epoch = 0;
  #connections = 0;
  #accepted = 0;
  #requests = 0;
  #recorded = [];
  #nextConnectionId = 1;
  // Per connection: { id, epoch, counted, sawService }.
  #entries = new WeakMap();

  reset() {
    this.#epoch += 1;
    this.#connections = 0;
    this.#accepted = 0;
    this.#requests = 0;
    this.#recorded = [];
  }

  // Called for every accepted TCP connection.
  onConnection(socket) {
    this.#connections += 1;
    this.#accepted += 1;
    this.#entries.set(socket, {
      id: this.#nextConnectionId++, epoch: this.#epoch, counted: true, sawService: false,
    });
  }

  // Called once per request with the TCP connection it came on; returns the
  // connection's id (stable for the life of the connection).
  onRequest(socket, isControl) {
    let entry = this.#entries.get(socket);
    if (!entry) {
      entry = { id: this.#nextConnectionId++, epoch: this.#epoch, counted: false, sawService: false };
      this.#entries.set(socket, entry);
    } else if (entry.epoch !== this.#epoch) {
      entry.epoch = this.#epoch;
      entry.counted = false;
      entry.sawService = false;
    }
    if (isControl) {
      if (entry.counted && !entry.sawService) {
        entry.counted = false;
        this.#connections -= 1;
      }
    } else {
      this.#requests += 1;
      entry.sawService = true;
      if (!entry.counted) {
        entry.counted = true;
        this.#connections += 1;
      }
    }
    return entry.id;
  }

  record(request) {
    this.#recorded.push(request);
    if (this.#recorded.length > MAX_RECORDED) this.#recorded.shift();
  }

  recorded() { return [...this.#recorded]; }
  clearRecorded() { this.#recorded = []; }

  stats() {
    return {
      connections: this.#connections,
      requests: this.#requests,
      accepted_connections: this.#accepted,
    };
  }
}
