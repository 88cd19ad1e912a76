import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  NATIVE_BACKEND_UNAVAILABLE, getNativeBackend, initializeNativeBackend, isLauncherVersion,
} from '../../../frontend/js/native-backend.js';

const UNAVAILABLE_MESSAGE =
  'Restart the launcher. If the connection still fails, reinstall the Talvo Launcher package, or download it again from talvo.test.';

function injected(version, calls = []) {
  return {
    invoke: async (method, args) => {
      calls.push([method, args]);
      return `${method} answered`;
    },
    runtime: { on: () => () => {}, windowMinimise: async () => null, windowToggleMaximise: async () => null, windowStartDrag: async () => null, quit: async () => null },
    App: { Version: async () => (version instanceof Error ? Promise.reject(version) : version) },
  };
}

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('the connection succeeded');
}

describe('isLauncherVersion', () => {
  const cases = [['3.10', true], ['12.05', true], ['3.1', false], ['3.100', false], ['v3.10', false], ['3.10 ', false], ['', false], [310, false], [null, false]];
  for (const [text, valid] of cases) {
    it(`${JSON.stringify(text)} is ${valid ? 'valid' : 'invalid'}`, () => assert.equal(isLauncherVersion(text), valid));
  }
});

describe('initializeNativeBackend', () => {
  it('waits for the injected API and calls bound methods by name', async () => {
    const scope = {};
    const calls = [];
    setTimeout(() => {
      scope.talvo = injected('3.10', calls);
    }, 80);
    const backend = await initializeNativeBackend({ webHost: 'talvo.test', scope, timeoutMs: 2000, intervalMs: 5 });
    assert.equal(backend.version, '3.10');
    assert.equal(getNativeBackend(), backend);
    assert.equal(await backend.call('SetLastTab', 'news'), 'SetLastTab answered');
    assert.deepEqual(calls, [['SetLastTab', ['news']]]);
  });

  it('ignores a partial API until the App methods are there', async () => {
    const scope = { talvo: { ...injected('3.10'), App: {} } };
    setTimeout(() => {
      scope.talvo = injected('3.10');
    }, 60);
    const backend = await initializeNativeBackend({ webHost: 'talvo.test', scope, timeoutMs: 2000, intervalMs: 5 });
    assert.equal(backend.version, '3.10');
  });

  const failures = [
    ['a version with one digit after the point', () => ({ talvo: injected('3.1') }), 'Native startup returned an invalid launcher version'],
    ['a Version call that fails', () => ({ talvo: injected(new Error('boom')) }), 'boom'],
    ['no injected API in time', () => ({}), 'Native startup timed out'],
  ];
  for (const [what, scope, cause] of failures) {
    it(`fails as unavailable on ${what}`, async () => {
      const error = await failure(initializeNativeBackend({ webHost: 'talvo.test', scope: scope(), timeoutMs: 120, intervalMs: 10 }));
      assert.equal(error.code, NATIVE_BACKEND_UNAVAILABLE);
      assert.equal(error.message, UNAVAILABLE_MESSAGE);
      assert.equal(error.cause.message, cause);
    });
  }
});
