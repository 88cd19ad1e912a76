// The emulated Spotify account of the demo player: the accounts service's codes and
// tokens (authorization code with PKCE S256, refresh with optional rotation) and a
// small player that plays through a fixed queue of three tracks.

import { createHash, randomBytes } from 'node:crypto';

export const SPOTIFY_REDIRECT_URI = 'http://127.0.0.1:53123/spotify-callback';
export const SPOTIFY_DISPLAY_NAME = 'Demo Listener';
const ART_BASE = 'https://api.spotify.talvo.test/spotify-art';

const TRACKS = Object.freeze([
  { name: 'Harbour Lights', artists: ['The Fernhollow Four'], album: 'Tidewater', duration: 201000, art: 'tidewater' },
  { name: 'Lantern Road', artists: ['Mira Vale', 'Oskar Lind'], album: 'Night Market', duration: 187000,
    art: 'night-market' },
  { name: 'Copper Sky', artists: ['Saltmarsh'], album: 'Copper Sky', duration: 243000, art: 'copper-sky' },
]);

const token = (prefix) => `${prefix}_${randomBytes(18).toString('base64url')}`;

export function s256(verifier) {
  return createHash('sha256').update(verifier, 'utf8').digest('base64url');
}

export class SpotifyState {
  constructor(now = () => Date.now()) {
    this.now = now;
    this.codes = new Map();  // code -> { clientId, challenge, redirectUri }
    this.accessTokens = new Map();  // token -> expiry (ms)
    this.refreshTokens = new Set();
    this.accessTtl = 3600;  // seconds
    this.rotateRefresh = false;
    this.displayName = SPOTIFY_DISPLAY_NAME;
    this.deny = '';  // an "error" the authorize step answers with instead of a code
    this.active = true;  // false: no device plays anything (204)
    this.index = 0;
    this.playing = true;
    this.progress = 42000;  // at `since`
    this.since = now();
    this.controls = [];  // "play", "pause", "next", "previous", oldest first
  }

  issueCode(clientId, challenge, redirectUri) {
    const code = token('code');
    this.codes.set(code, { clientId, challenge, redirectUri });
    return code;
  }

  // Returns the token reply, or { error } with the OAuth error code.
  redeemCode({ code, client_id: clientId, code_verifier: verifier, redirect_uri: redirectUri }) {
    const issued = this.codes.get(code);
    if (!issued) return { error: 'invalid_grant' };
    this.codes.delete(code);  // a code works once, right or wrong
    if (issued.clientId !== clientId || issued.redirectUri !== redirectUri) return { error: 'invalid_grant' };
    if (typeof verifier !== 'string' || s256(verifier) !== issued.challenge) return { error: 'invalid_grant' };
    const refresh = token('refresh');
    this.refreshTokens.add(refresh);
    return { ...this.#access(), refresh_token: refresh };
  }

  refresh({ refresh_token: refresh }) {
    if (!this.refreshTokens.has(refresh)) return { error: 'invalid_grant' };
    const reply = this.#access();
    if (this.rotateRefresh) {
      this.refreshTokens.delete(refresh);
      reply.refresh_token = token('refresh');
      this.refreshTokens.add(reply.refresh_token);
    }
    return reply;
  }

  #access() {
    const access = token('access');
    this.accessTokens.set(access, this.now() + this.accessTtl * 1000);
    return {
      access_token: access,
      token_type: 'Bearer',
      expires_in: this.accessTtl,
      scope: 'user-read-playback-state user-modify-playback-state user-read-currently-playing user-read-email',
    };
  }

  validAccess(authorization) {
    const match = /^Bearer (.+)$/.exec(authorization ?? '');
    const expiry = match ? this.accessTokens.get(match[1]) : undefined;
    return expiry !== undefined && expiry > this.now();
  }

  #progressNow() {
    const track = TRACKS[this.index];
    const ran = this.playing ? this.now() - this.since : 0;
    return Math.min(track.duration, this.progress + ran);
  }

  player() {
    const track = TRACKS[this.index];
    return {
      device: { id: 'demo-device', name: 'Demo Speaker', type: 'Speaker', volume_percent: 64, is_active: true },
      shuffle_state: false,
      repeat_state: 'off',
      timestamp: this.now(),
      progress_ms: this.#progressNow(),
      is_playing: this.playing,
      currently_playing_type: 'track',
      item: {
        name: track.name,
        duration_ms: track.duration,
        artists: track.artists.map((name) => ({ name })),
        album: {
          name: track.album,
          images: [640, 300, 64].map((size) => ({ url: `${ART_BASE}/${track.art}-${size}.png`, width: size, height: size })),
        },
        external_urls: { spotify: `https://open.spotify.com/track/demo${this.index}` },
      },
    };
  }

  control(action) {
    this.controls.push(action);
    this.progress = this.#progressNow();
    this.since = this.now();
    if (action === 'play') this.playing = true;
    if (action === 'pause') this.playing = false;
    if (action === 'next' || action === 'previous') {
      const step = action === 'next' ? 1 : TRACKS.length - 1;
      this.index = (this.index + step) % TRACKS.length;
      this.progress = 0;
      this.playing = true;
    }
  }

  summary() {
    return {
      track: TRACKS[this.index].name,
      playing: this.playing,
      active: this.active,
      controls: [...this.controls],
      codes: this.codes.size,
      refresh_tokens: this.refreshTokens.size,
    };
  }
}
