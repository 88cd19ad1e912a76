// Everything about who the launcher's user is: sign-in, pairing, play tokens and
// single sign-on, and the control routes that play the web site's side in tests.

import { registerDeepLinkRoutes } from './deep-link.mjs';
import { registerIdentityControlRoutes } from './identity-control.mjs';
import { registerPairingRoutes } from './pairing.mjs';
import { registerSignInRoutes } from './sign-in.mjs';

export function registerIdentityRoutes(router, state) {
  registerSignInRoutes(router, state);
  registerPairingRoutes(router, state);
  registerDeepLinkRoutes(router, state);
  registerIdentityControlRoutes(router, state);
}
