// Everything about who the launcher's user is: sign-in, pairing, play tokens and
// single sign-on, the account and its second factor, the device report, and the control routes that play the web site's side in tests.

import { registerAccountRoutes } from './account.mjs';
import { registerDeepLinkRoutes } from './deep-link.mjs';
import { registerIdentityControlRoutes } from './identity-control.mjs';
import { registerPairingRoutes } from './pairing.mjs';
import { registerObserveRoutes } from './observe.mjs';
import { registerSignInRoutes } from './sign-in.mjs';
import { registerTwoFactorRoutes } from './two-factor.mjs';

export function registerIdentityRoutes(router, state) {
  registerSignInRoutes(router, state);
  registerPairingRoutes(router, state);
  registerDeepLinkRoutes(router, state);
  registerAccountRoutes(router, state);
  registerTwoFactorRoutes(router, state);
  registerObserveRoutes(router, state);
  registerIdentityControlRoutes(router, state);
}
