// Notices when the emulator's event loop stops turning. While it is blocked no
// request of any client is answered and even TLS handshakes wait, so a test
// sees time-outs that say nothing about the cause; a line in the emulator's log
// naming the request that was being served when the loop stalled does.

const TICK_MS = 250;

// Calls report(blockedMs) whenever a tick comes more than thresholdMs late.
// The timer never keeps the process alive; returns a function that stops it.
export function watchEventLoop({ thresholdMs, report, now = () => performance.now() }) {
  let expected = now() + TICK_MS;
  const timer = setInterval(() => {
    const late = now() - expected;
    if (late > thresholdMs) report(Math.round(late));
    expected = now() + TICK_MS;
  }, TICK_MS);
  timer.unref();
  return () => clearInterval(timer);
}
