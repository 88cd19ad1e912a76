// The services' draft → preview → publish protocol, once for every kind of studio
// data: records are staged as drafts over the live set; a preview checks the drafts
// in scope with named gates and, when every gate passes, issues a plan token bound to
// exactly that scope and to the revision it saw; publishing with that token applies
// the drafts, unless anything changed since the preview or the token expired.
//
// Kinds differ only in their records and gates, so each kind makes one DraftPublisher
// and keeps no protocol logic of its own. Single-threaded like the rest of the
// emulator; `now` is injectable so tests can expire tokens.

import { createHash, randomBytes } from 'node:crypto';

export const PLAN_TOKEN_TTL_MS = 10 * 60 * 1000;

const sameScope = (a, b) => a.length === b.length && a.every((value, i) => value === b[i]);
const scopeOf = (ids) => [...new Set(ids.map(String))].sort();

export function digestOf(value) {
  return createHash('sha256').update(JSON.stringify(value ?? null)).digest('hex');
}

export class DraftPublisher {
  #live;
  #drafts = new Map();
  #plans = new Map();
  #gates;
  #now;

  // live: Map of id (string) -> record. gates(ctx) -> { name: bool } where ctx holds
  // { ids, drafts, live } for the scope of a preview.
  constructor({ live = new Map(), gates = () => ({}), now = () => Date.now() } = {}) {
    this.#live = new Map([...live].map(([id, record]) => [String(id), record]));
    this.#gates = gates;
    this.#now = now;
    // Bumped by every change of drafts or live records; a plan names the one it saw.
    this.revision = 1;
  }

  live(id) { return this.#live.get(String(id)); }
  draft(id) { return this.#drafts.get(String(id)); }
  // The draft when there is one, else the live record.
  current(id) { return this.draft(id) ?? this.live(id); }
  liveIds() { return [...this.#live.keys()]; }
  draftIds() { return [...this.#drafts.keys()]; }

  stage(id, record) {
    this.#drafts.set(String(id), record);
    this.revision += 1;
  }

  discard(id) {
    if (this.#drafts.delete(String(id))) this.revision += 1;
  }

  // { ids, changed_ids, pending_edits, gates, safe_to_publish, plan_token, live_sha256,
  // planned_sha256, revision, expires_at }. Ids with a draft equal to live are not changes.
  preview(ids) {
    const scope = scopeOf(ids);
    const changed = scope.filter((id) => this.#drafts.has(id) && digestOf(this.#drafts.get(id)) !== digestOf(this.#live.get(id)));
    const gates = this.#gates({ ids: scope, changed, drafts: this.#drafts, live: this.#live });
    const safe = Object.values(gates).every(Boolean);
    const plan = {
      ids: scope,
      changed_ids: changed,
      pending_edits: changed.length,
      gates,
      safe_to_publish: safe,
      plan_token: '',
      live_sha256: digestOf(scope.map((id) => this.#live.get(id) ?? null)),
      planned_sha256: digestOf(scope.map((id) => this.current(id) ?? null)),
      revision: this.revision,
      expires_at: new Date(this.#now() + PLAN_TOKEN_TTL_MS).toISOString(),
    };
    if (safe) {
      plan.plan_token = `plan_${randomBytes(12).toString('hex')}`;
      this.#plans.set(plan.plan_token, { scope, revision: this.revision, expiresAt: this.#now() + PLAN_TOKEN_TTL_MS });
    }
    return plan;
  }

  // Why a publish of `ids` with `token` may not go ahead, or null when it may. A
  // missing token is allowed only when `requireToken` is false (the plain form).
  refusal(ids, token, { requireToken = true } = {}) {
    if (!token) return requireToken ? 'verified publish plan is required' : null;
    const plan = this.#plans.get(token);
    if (!plan) return 'unknown plan token';
    if (this.#now() >= plan.expiresAt) return 'plan token expired';
    if (!sameScope(plan.scope, scopeOf(ids))) return 'plan token covers other ids';
    if (plan.revision !== this.revision) return 'drafts changed since the preview; preview again';
    return null;
  }

  // Applies the drafts of `ids` to live. The caller checked `refusal` first. Every
  // issued token is spent: a publish changes what any plan saw.
  publish(ids) {
    const applied = [];
    for (const id of scopeOf(ids)) {
      if (!this.#drafts.has(id)) continue;
      this.#live.set(id, this.#drafts.get(id));
      this.#drafts.delete(id);
      applied.push(id);
    }
    this.#plans.clear();
    this.revision += 1;
    return applied;
  }
}
