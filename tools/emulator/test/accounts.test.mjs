import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  LAUNCHER_PERMISSIONS, findAccountByEmail, findAccountById, hasTwoFactor, publicUser,
  seedAccounts, twoFactorMethods,
} from '../lib/accounts.mjs';
import { EmulatorState } from '../lib/state.mjs';

const USER_KEYS = ['active', 'authority_version', 'effective_role', 'email', 'game_username',
  'id', 'name', 'permissions', 'roles'];

describe('seeded accounts', () => {
  const accounts = seedAccounts();

  it('have unique ids and emails', () => {
    assert.equal(new Set(accounts.map((a) => a.id)).size, accounts.length);
    assert.equal(new Set(accounts.map((a) => a.email.toLowerCase())).size, accounts.length);
  });

  it('give user records with exactly the user keys and no secrets', () => {
    for (const account of accounts) {
      const user = publicUser(account);
      assert.deepEqual(Object.keys(user).sort(), USER_KEYS);
      const text = JSON.stringify(user);
      assert.ok(!text.includes(account.password), `${account.email} leaks its password`);
      if (account.twoFactor.totpSecret) assert.ok(!text.includes(account.twoFactor.totpSecret));
    }
  });

  it('include a plain player, a staff account with every permission, a two-factor account and an inactive one', () => {
    const player = findAccountByEmail(accounts, 'player@talvo.test');
    assert.deepEqual(player.permissions, []);
    assert.equal(hasTwoFactor(player), false);

    const staff = findAccountByEmail(accounts, 'staff@talvo.test');
    assert.deepEqual([...staff.permissions].sort(), [...LAUNCHER_PERMISSIONS].sort());
    for (const name of ['view-admin', 'view client logs', 'game.live-sync', 'game.moderation.permanent-ban',
      'game.cache-deploy', 'launcher.spotify']) {
      assert.ok(staff.permissions.includes(name), name);
    }
    assert.equal(staff.active, true);

    const guarded = findAccountByEmail(accounts, 'protected@talvo.test');
    assert.deepEqual(twoFactorMethods(guarded), { device_key: true, authenticator: true, recovery: true });
    assert.match(guarded.twoFactor.totpSecret, /^[A-Z2-7]{16,}$/);
    assert.ok(guarded.twoFactor.recoveryCodes.length > 0);
    assert.equal(guarded.twoFactor.emailCodes, true);

    assert.equal(accounts.filter((a) => !a.active).length, 1);
  });

  it('are found by email regardless of case and blanks, and by id', () => {
    assert.equal(findAccountByEmail(accounts, '  Player@TALVO.test ').id, 1001);
    assert.equal(findAccountByEmail(accounts, 'nobody@talvo.test'), null);
    assert.equal(findAccountById(accounts, 1002).email, 'staff@talvo.test');
    assert.equal(findAccountById(accounts, 9), null);
  });

  it('are restored by a reset after being changed', () => {
    const state = new EmulatorState();
    const staff = findAccountByEmail(state.accounts, 'staff@talvo.test');
    staff.permissions.length = 0;
    staff.active = false;
    state.accounts.pop();
    state.reset();
    assert.deepEqual(state.accounts, seedAccounts());
    assert.equal(findAccountByEmail(state.accounts, 'staff@talvo.test').permissions.length,
      LAUNCHER_PERMISSIONS.length);
  });
});
