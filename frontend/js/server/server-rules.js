// The server view's rules, without the DOM: how a live player's row reads,
// and the ban prompts' answers.

export const BAN_RANGE_MESSAGE = 'Enter a number of hours (1–8760) or leave blank for permanent.';
export const DEFAULT_BAN_REASON = 'Staff action via Server tab';
const MAX_BAN_HOURS = 8760;

const ELEVATED = new Set(['server-admin', 'game-manager', 'game-admin', 'player-admin']);
const STAFF = new Set(['moderator', 'helper']);

// "elevated", "staff" or "" for a rank.
export function rankTone(rank) {
  if (ELEVATED.has(rank)) return 'elevated';
  if (STAFF.has(rank)) return 'staff';
  return '';
}

function whole(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

// One player's row as plain strings, whatever the services sent.
export function playerRow(player) {
  const text = (value) => (typeof value === 'string' ? value : '');
  const height = whole(player?.height);
  return {
    username: text(player?.username),
    rank: text(player?.rank),
    tone: rankTone(text(player?.rank)),
    location: `${whole(player?.x)}, ${whole(player?.y)}${height !== 0 ? ` · h${height}` : ''}`,
    combat: String(whole(player?.combat_level)),
    login: '—',
  };
}

export function onlineTotal(players) {
  return `${Array.isArray(players) ? players.length : 0} online`;
}

// The answer to the hours prompt: { cancel } for a cancelled prompt, { hours }
// (0 for a blank answer: permanent), or { error } outside 1 to 8760. The
// answer's leading decimal digits count ("12h" is 12).
export function banHours(answer) {
  if (answer === null || answer === undefined) return { cancel: true };
  const trimmed = String(answer).trim();
  if (trimmed === '') return { hours: 0 };
  const digits = /^[0-9]+/.exec(trimmed);
  const hours = digits ? Number.parseInt(digits[0], 10) : Number.NaN;
  if (!(hours >= 1 && hours <= MAX_BAN_HOURS)) return { error: BAN_RANGE_MESSAGE };
  return { hours };
}

export function banReason(answer) {
  const reason = typeof answer === 'string' ? answer.trim() : '';
  return reason === '' ? DEFAULT_BAN_REASON : reason;
}

export function banQuestion(username) {
  return `Ban ${username} for how many hours? (blank = permanent)`;
}

export function banConfirmation(username, hours) {
  return `Ban ${username} ${hours > 0 ? `for ${hours} hours` : 'PERMANENTLY'}?`;
}

// The maintenance switch's request for a click that sets it to `on`: null
// when switching on was cancelled at the message prompt (nothing is sent and
// the switch goes back), else the arguments of SetMaintenance.
export function maintenanceRequest(on, messageAnswer) {
  if (!on) return { enabled: false, message: '' };
  if (messageAnswer === null || messageAnswer === undefined) return null;
  return { enabled: true, message: String(messageAnswer) };
}
