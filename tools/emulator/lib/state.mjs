// Everything the emulator remembers between requests, in one object so that a reset
// can put all of it back. Single-threaded: Node serves one request step at a time,
// so no locking is needed.

import { seedAccounts } from './accounts.mjs';
import { FaultQueue } from './faults.mjs';
import { defaultLauncherDocument } from './launcher-document.mjs';
import { Traffic } from './traffic.mjs';

export class EmulatorState {
  constructor() {
    this.traffic = new Traffic();
    this.faults = new FaultQueue();
    this.reset();
  }

  // Back to a fresh start: no faults, no recorded requests, zero counters, the
  // seeded accounts and the default launcher document.
  reset() {
    this.traffic.reset();
    this.faults.clear();
    this.accounts = seedAccounts();
    this.launcherDocument = defaultLauncherDocument();
  }
}
