// Everything the emulator remembers between requests, in one object so that a reset
// can put all of it back. Single-threaded: Node serves one request step at a time,
// so no locking is needed.

import { seedAccounts } from './accounts.mjs';
import { FaultQueue } from './faults.mjs';
import { NpcDrafts } from './npc-drafts.mjs';
import { IdentityState } from './identity.mjs';
import { DefinitionsState } from './definitions.mjs';
import { defaultLauncherDocument } from './launcher-document.mjs';
import { defaultNews } from './news.mjs';
import { DropCatalogue } from './npc-drops.mjs';
import { PlacementCatalogue } from './npc-placements.mjs';
import { ReleaseStore } from './releases.mjs';
import { RepackState } from './repack.mjs';
import { ServerAdminState } from './server-admin.mjs';
import { SpotifyState } from './spotify.mjs';
import { StoresState } from './stores.mjs';
import { SpriteGroups } from './sprite-groups.mjs';
import { StudioState } from './studio.mjs';
import { TextureState } from './textures.mjs';
import { SupportDesk } from './support-tickets.mjs';
import { Traffic } from './traffic.mjs';

export class EmulatorState {
  // stateDir: where files made for serving are kept (null: none, so routes
  // that need one answer 404). Survives a reset.
  constructor({ stateDir = null } = {}) {
    this.stateDir = stateDir;
    this.traffic = new Traffic();
    this.faults = new FaultQueue();
    // Signed client releases; the signing key survives a reset, the releases don't.
    this.releases = new ReleaseStore({ stateDir });
    this.reset();
  }

  // Back to a fresh start: no faults, no recorded requests, zero counters, the
  // seeded accounts with no one signed in, no ingested logs, and the default
  // launcher document.
  reset() {
    this.traffic.reset();
    this.faults.clear();
    this.accounts = seedAccounts();
    this.identity = new IdentityState();
    this.logIngest = [];  // accepted log-ingest batches, oldest first
    this.logUploads = [];  // finished client-log uploads, oldest first
    this.logUploadsOpen = new Map();  // upload id -> an upload under way
    this.crashRelays = [];  // crash reports, oldest first
    this.devices = new Map();  // device hash -> the last device report for it
    this.launcherDocument = defaultLauncherDocument();
    this.news = defaultNews();  // the articles of /api/launcher/updates
    this.server = new ServerAdminState();  // the live game of the staff console
    this.spotify = new SpotifyState();  // the demo player's Spotify account
    this.studio = new StudioState();  // the content studio's catalogue, drafts and history
    this.npcs = new NpcDrafts(this.studio);  // NPC drafts; publishes through the studio's "npc" deploys
    this.definitions?.releasePublications();  // a held publication answers before its state goes
    this.definitions = new DefinitionsState();  // the game server's item and NPC definitions
    this.stores = new StoresState();  // the live shops
    this.textures = new TextureState();  // the texture slots: images, settings, drafts and plans
    this.sprites = new SpriteGroups();  // sprite groups, their drafts and published artwork
    this.repack = new RepackState();  // cache builds and the raw artwork imported for them
    this.drops = new DropCatalogue();  // the NPC drop tables, revision by revision
    this.placements = new PlacementCatalogue();  // NPC spawns, their drafts and the terrain
    this.support = new SupportDesk();  // support tickets and the reports that opened them
    // The document announces the default release, published afresh.
    this.launcherDocument.client = this.releases.reset();
  }
}
