// Seeded demo accounts. The passwords, TOTP secret and recovery codes are demo values
// for local testing only (listed in ../README.md); nothing here guards anything real.
//
// Account records use the emulator's own field names; `publicUser` gives the record
// the services hand to the launcher, which never carries a password or a secret.

// Every permission name the launcher checks or gates on.
export const LAUNCHER_PERMISSIONS = Object.freeze([
  'view-admin',
  'view client logs',
  'view server logs',
  'game.admin-panel',
  'game.command.kick',
  'game.moderation.punish',
  'game.moderation.permanent-ban',
  'game.live-sync',
  'game.shop.manage-stock',
  'game.cachemanager',
  'game.devtools',
  'game.drops.manage',
  'game.cache-deploy',
  'launcher.spotify',
]);

const NO_TWO_FACTOR = Object.freeze({
  methods: { device_key: false, authenticator: false, recovery: false },
  totpSecret: '',
  recoveryCodes: [],
  emailCodes: false,
});

const SEEDS = [
  {
    id: 1001,
    name: 'Demo Player',
    email: 'player@talvo.test',
    gameUsername: 'DemoPlayer',
    password: 'player-demo-pass',
    roles: ['player'],
    effectiveRole: 'player',
    permissions: [],
    authorityVersion: '1',
    active: true,
    createdAt: '2024-01-15T12:00:00Z',
    twoFactor: NO_TWO_FACTOR,
  },
  {
    id: 1002,
    name: 'Demo Staff',
    email: 'staff@talvo.test',
    gameUsername: 'DemoStaff',
    password: 'staff-demo-pass',
    roles: ['server-admin'],
    effectiveRole: 'server-admin',
    permissions: [...LAUNCHER_PERMISSIONS],
    authorityVersion: '1',
    active: true,
    createdAt: '2023-06-01T09:30:00Z',
    twoFactor: NO_TWO_FACTOR,
  },
  {
    id: 1003,
    name: 'Demo Guardian',
    email: 'protected@talvo.test',
    gameUsername: 'DemoGuardian',
    password: 'protected-demo-pass',
    roles: ['player'],
    effectiveRole: 'player',
    permissions: [],
    authorityVersion: '1',
    active: true,
    createdAt: '2024-03-02T18:45:00Z',
    twoFactor: {
      // device_key: approval in the browser completes the second factor.
      methods: { device_key: true, authenticator: true, recovery: true },
      // Base32, 30-second steps, 6 digits, SHA-1: what authenticator apps assume.
      totpSecret: 'ORQWY5TPFVSGK3LPFV2G65DQFVVWK6JB',
      recoveryCodes: ['DEMO1-RCVRY', 'DEMO2-RCVRY', 'DEMO3-RCVRY', 'DEMO4-RCVRY'],
      // A code sent by mail, offered by the web site; the launcher has no flag for it.
      emailCodes: true,
    },
  },
  {
    id: 1004,
    name: 'Demo Disabled',
    email: 'disabled@talvo.test',
    gameUsername: 'DemoDisabled',
    password: 'disabled-demo-pass',
    roles: ['player'],
    effectiveRole: 'player',
    permissions: [],
    authorityVersion: '1',
    active: false,
    createdAt: '2022-11-20T08:00:00Z',
    twoFactor: NO_TWO_FACTOR,
  },
];

// A fresh, independent copy of the seeded accounts; changes made while serving never
// reach the seeds, so a reset restores them exactly.
export function seedAccounts() {
  return structuredClone(SEEDS);
}

export function findAccountByEmail(accounts, email) {
  const wanted = String(email).trim().toLowerCase();
  return accounts.find((a) => a.email.toLowerCase() === wanted) ?? null;
}

export function findAccountById(accounts, id) {
  return accounts.find((a) => a.id === id) ?? null;
}

// The user record the launcher receives: every key always present.
export function publicUser(account) {
  return {
    id: account.id,
    name: account.name,
    email: account.email,
    game_username: account.gameUsername,
    roles: [...account.roles],
    effective_role: account.effectiveRole,
    permissions: [...account.permissions],
    authority_version: account.authorityVersion,
    active: account.active,
  };
}

// Which second factors the account offers, as the launcher's three flags.
export function twoFactorMethods(account) {
  return { ...account.twoFactor.methods };
}

export function hasTwoFactor(account) {
  return Object.values(account.twoFactor.methods).some(Boolean);
}
