// Sign-in ways run side by side: a browser pairing may be polling, a browser
// verification may be waiting and a form request may be on its way while a
// deep link or a kept token signs the player in. The first sign-in that
// completes ends all the others, so a later approval cannot sign in a second
// time (and prepare the game twice).
const cancellers = new Set();
let generation = 0;

// A flow registers how to stop itself; it is called on every sign-in.
export function onSignInCompleted(cancel) {
  cancellers.add(cancel);
}

// Taken when a sign-in request starts; the returned function tells whether
// no other sign-in has completed since, that is whether its answer may still
// sign the player in.
export function signInAttempt() {
  const started = generation;
  return () => generation === started;
}

// Called by the post-sign-in steps of every way of signing in.
export function endPendingSignInFlows() {
  generation += 1;
  for (const cancel of cancellers) cancel();
}
