import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { parseArgs } from '../lib/cli.mjs';

describe('parseArgs', () => {
  const accepted = [
    [['--port', '8443', '--state-dir', '/tmp/s'], { port: 8443, stateDir: '/tmp/s' }],
    [['--state-dir=/tmp/s', '--port=0'], { port: 0, stateDir: '/tmp/s' }],
    [['--port', '65535', '--state-dir', 'rel/dir'], { port: 65535, stateDir: 'rel/dir' }],
  ];
  for (const [argv, options] of accepted) {
    it(`accepts ${argv.join(' ')}`, () => {
      assert.deepEqual(parseArgs(argv), { options });
    });
  }

  const refused = [
    [[], '--port is required'],
    [['--port', '8443'], '--state-dir is required'],
    [['--state-dir', '/tmp/s'], '--port is required'],
    [['--port', '65536', '--state-dir', '/tmp/s'], 'invalid port: 65536'],
    [['--port', '-1', '--state-dir', '/tmp/s'], 'invalid port: -1'],
    [['--port', '84x', '--state-dir', '/tmp/s'], 'invalid port: 84x'],
    [['--port', '1', '--port', '2', '--state-dir', '/tmp/s'], '--port given twice'],
    [['--port'], '--port needs a value'],
    [['--port=', '--state-dir', '/tmp/s'], '--port needs a value'],
    [['--host', 'x'], 'unknown argument: --host'],
  ];
  for (const [argv, error] of refused) {
    it(`refuses ${JSON.stringify(argv)}`, () => {
      assert.deepEqual(parseArgs(argv), { error });
    });
  }
});
