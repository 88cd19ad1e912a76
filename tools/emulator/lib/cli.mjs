// Command-line options of the emulator. Pure: argv in, options or an error text out,
// so a table of cases can cover it without starting a server.

export const USAGE = 'usage: node tools/emulator/server.mjs --port PORT --state-dir DIR';

// Accepts "--name value" and "--name=value". Port 0 lets the system pick a free port;
// the listening line then names the real one.
export function parseArgs(argv) {
  const values = new Map();
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const eq = arg.indexOf('=');
    const name = eq >= 0 ? arg.slice(0, eq) : arg;
    if (name !== '--port' && name !== '--state-dir') {
      return { error: `unknown argument: ${arg}` };
    }
    let value;
    if (eq >= 0) {
      value = arg.slice(eq + 1);
    } else {
      i += 1;
      value = argv[i];
    }
    if (value === undefined || value === '') {
      return { error: `${name} needs a value` };
    }
    if (values.has(name)) {
      return { error: `${name} given twice` };
    }
    values.set(name, value);
  }

  const portText = values.get('--port');
  const stateDir = values.get('--state-dir');
  if (portText === undefined) return { error: '--port is required' };
  if (stateDir === undefined) return { error: '--state-dir is required' };
  if (!/^[0-9]{1,5}$/.test(portText) || Number(portText) > 65535) {
    return { error: `invalid port: ${portText}` };
  }
  return { options: { port: Number(portText), stateDir } };
}
