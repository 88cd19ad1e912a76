// Sign-out is asynchronous on the native side: it clears the session token
// when the services have answered. A new sign-in started before that answer
// would have its fresh token cleared by the old sign-out, so every sign-in
// waits for the last sign-out to settle first.
let pending = Promise.resolve();

export function trackLogout(promise) {
  pending = Promise.resolve(promise).then(
    () => {},
    () => {},
  );
  return pending;
}

export function settledLogout() {
  return pending;
}
