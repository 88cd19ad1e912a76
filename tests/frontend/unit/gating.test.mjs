import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { gateAllows, permissionNames, userHasPermission, userHasRole } from '../../../frontend/js/gating.js';

const player = { id: 1001, roles: ['player'], permissions: [] };
const liveSync = { id: 7, roles: ['moderator'], permissions: ['game.live-sync'] };
const admin = { id: 1002, roles: ['server-admin'], permissions: ['view-admin', 'game.cachemanager'] };

describe('permissionNames', () => {
  it('splits at commas, trims and drops empty names', () => {
    assert.deepEqual(permissionNames(' view-admin, ,game.live-sync ,'), ['view-admin', 'game.live-sync']);
    assert.deepEqual(permissionNames('view client logs'), ['view client logs']);
    assert.deepEqual(permissionNames(''), []);
    assert.deepEqual(permissionNames(null), []);
  });
});

describe('gateAllows', () => {
  const cases = [
    ['any one listed permission shows it', liveSync, { permissions: 'view-admin,game.live-sync' }, true],
    ['the other listed permission shows it too', admin, { permissions: 'view-admin, game.live-sync' }, true],
    ['none of the listed permissions hides it', player, { permissions: 'view-admin,game.live-sync' }, false],
    ['no signed-in user hides everything gated', null, { permissions: 'view-admin,game.live-sync' }, false],
    ['no signed-in user hides even an empty gate', null, { permissions: '' }, false],
    ['an empty list shows it to any user', player, { permissions: ' , ' }, true],
    ['a required role the user has', admin, { permissions: 'view-admin', role: 'server-admin' }, true],
    ['a required role the user lacks', admin, { permissions: 'view-admin', role: 'owner' }, false],
    ['a role alone is not enough without a listed permission', player, { permissions: 'view-admin', role: 'player' }, false],
    ['a permission name must match exactly', { permissions: ['View-Admin'] }, { permissions: 'view-admin' }, false],
    ['a user record without lists sees nothing gated', { id: 3 }, { permissions: 'view-admin' }, false],
  ];
  for (const [what, user, gate, allowed] of cases) {
    it(what, () => assert.equal(gateAllows(user, gate), allowed));
  }

  it('answers the page globals\' questions', () => {
    assert.equal(userHasPermission(admin, 'game.cachemanager'), true);
    assert.equal(userHasPermission(null, 'game.cachemanager'), false);
    assert.equal(userHasRole(liveSync, 'moderator'), true);
    assert.equal(userHasRole(liveSync, 'player'), false);
  });
});
