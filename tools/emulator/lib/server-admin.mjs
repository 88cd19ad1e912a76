// The live game as the staff console sees it: the server's state, the players
// online, the back office's counters, the bans handed out, and the game and
// login servers' logs. Tests set the players and append to the logs through the
// control endpoint; kicks and bans change the player list.

const DEFAULT_PLAYERS = [
  { username: 'Aldric', x: 3222, y: 3218, height: 0, combat_level: 88, rank: 'player', authority_version: '1' },
  { username: 'Brynja', x: 3093, y: 3493, height: 1, combat_level: 126, rank: 'moderator', authority_version: '1' },
  { username: 'Corvin', x: 2964, y: 3378, height: 0, combat_level: 42, rank: 'server-admin', authority_version: '1' },
];

const LOG_LABELS = { game: 'Game server', login: 'Login server' };

// A server's log file, named by an opaque cursor; rotating starts a new file.
class ServerLog {
  constructor(source) {
    this.source = source;
    this.generation = 1;
    this.bytes = Buffer.from(`[${source}] log opened\n`);
    this.modifiedAt = new Date();
  }

  get cursor() { return `${this.source}-${this.generation}`; }

  append(text) {
    this.bytes = Buffer.concat([this.bytes, Buffer.from(text)]);
    this.modifiedAt = new Date();
  }

  rotate() {
    this.generation += 1;
    this.bytes = Buffer.alloc(0);
    this.modifiedAt = new Date();
  }

  // The delta read the launcher's own log viewer uses: a full read (the last
  // `limit` bytes from a line start) when the cursor names another file, the
  // offset is 0, past the end or too far behind; otherwise what was added.
  snapshot(cursor, offset, limit) {
    const size = this.bytes.length;
    const base = {
      source: this.source, label: LOG_LABELS[this.source], cursor: this.cursor, size,
      modified_at: this.modifiedAt.toISOString(),
    };
    const from = cursor !== '' && cursor !== this.cursor ? 0 : offset;
    if (from === size && from > 0) {
      return { ...base, content: '', from_offset: from, to_offset: from, full_reset: false };
    }
    if (from <= 0 || size < from || size - from > limit) {
      let start = size > limit ? size - limit : 0;
      let content = this.bytes.subarray(start);
      if (start > 0) {
        const newline = content.indexOf(0x0a);
        if (newline >= 0) {
          content = content.subarray(newline + 1);
          start += newline + 1;
        }
      }
      return { ...base, content: content.toString('utf8'), from_offset: start, to_offset: size, full_reset: true };
    }
    return {
      ...base, content: this.bytes.subarray(from).toString('utf8'), from_offset: from, to_offset: size,
      full_reset: false,
    };
  }
}

export class ServerAdminState {
  constructor() {
    this.players = structuredClone(DEFAULT_PLAYERS);
    this.bans = [];  // {username, reason, duration_hours (null: permanent), by}
    this.kicks = [];  // usernames, oldest first
    this.gameServerUp = true;
    this.cacheCdnUp = true;
    this.startedAt = Date.now() - (2 * 86400 + 5 * 3600) * 1000;
    this.counters = {
      open_appeals: 3,
      active_bans: 1,
      client_logs_today: 42,
      permissions_count: 14,
      roles_count: 6,
      diagnostic_bundles: 1,
    };
    this.versions = { client: '1.4.2', android: '2.0.7', launcher_next: '3.10' };
    this.logs = { game: new ServerLog('game'), login: new ServerLog('login') };
  }

  state() {
    return {
      game_server_up: this.gameServerUp,
      cache_cdn_up: this.cacheCdnUp,
      online_players: this.gameServerUp ? this.players.length : 0,
      game_uptime_s: this.gameServerUp ? Math.floor((Date.now() - this.startedAt) / 1000) : 0,
      fetched_at: new Date().toISOString(),
    };
  }

  stats() {
    return { ...this.counters, versions: { ...this.versions }, fetched_at: new Date().toISOString() };
  }

  // Removes a player from the list; false when no such player was online.
  remove(username) {
    const index = this.players.findIndex((p) => p.username === username);
    if (index < 0) return false;
    this.players.splice(index, 1);
    return true;
  }
}
