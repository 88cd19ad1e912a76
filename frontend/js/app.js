// The page at this stage: connect to the native side, show the launcher
// version and the services' message of the day, and prove that events travel
// page → native → page.
const text = (id, value) => { document.getElementById(id).textContent = value; };

function waitForNative(timeoutMs = 5000) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const probe = () => {
      if (window.talvo && window.talvo.App && typeof window.talvo.App.Version === 'function') return resolve(window.talvo);
      if (Date.now() - started > timeoutMs) return reject(new Error('Native startup timed out'));
      setTimeout(probe, 25);
    };
    probe();
  });
}

function eventRoundTrip(talvo) {
  return new Promise((resolve, reject) => {
    const nonce = crypto.randomUUID();
    const timer = setTimeout(() => reject(new Error('no echo from the native side')), 3000);
    const stop = talvo.runtime.on('page:echo', (payload) => {
      if (payload && payload.nonce === nonce) {
        clearTimeout(timer);
        stop();
        resolve();
      }
    });
    talvo.runtime.emit('page:echo', { nonce }).catch(reject);
  });
}

async function start() {
  try {
    const talvo = await waitForNative();
    const version = await talvo.App.Version();
    text('launcherVersion', `v${version}`);
    await eventRoundTrip(talvo);
    text('eventCheck', 'round trip ok');
    const status = await talvo.App.GetLauncherStatus();
    text('motd', status.motd || 'Services unreachable');
    text('statusTitle', 'Talvo Launcher');
    text('statusDetail', 'Connected to the native side.');
    document.body.dataset.ready = 'true';
  } catch (error) {
    text('statusTitle', 'Launcher connection unavailable');
    text('statusDetail', error.message);
    document.body.dataset.ready = 'failed';
  }
}

start();
