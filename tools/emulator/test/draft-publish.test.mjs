// The shared draft → preview → publish protocol: what a plan token authorises and
// every way it stops authorising.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { DraftPublisher, PLAN_TOKEN_TTL_MS } from '../lib/draft-publish.mjs';

function publisher({ failing = [] } = {}) {
  let now = 1_000_000;
  const p = new DraftPublisher({
    live: new Map([['1', { price: 10 }], ['2', { price: 20 }]]),
    gates: ({ changed }) => ({ checked: !failing.includes('checked'), scope_known: changed.every((id) => id !== '9') }),
    now: () => now,
  });
  return { p, advance: (ms) => { now += ms; } };
}

describe('draft publisher', () => {
  it('previews only real changes and publishes drafts into live', () => {
    const { p } = publisher();
    p.stage(1, { price: 11 });
    p.stage(2, { price: 20 });  // equal to live: no change
    const plan = p.preview([2, 1, 1]);
    assert.deepEqual([plan.ids, plan.changed_ids, plan.pending_edits, plan.safe_to_publish],
      [['1', '2'], ['1'], 1, true]);
    assert.match(plan.plan_token, /^plan_[0-9a-f]{24}$/);
    assert.equal(p.refusal([1, 2], plan.plan_token), null);
    assert.deepEqual(p.publish([1, 2]), ['1', '2']);
    assert.deepEqual([p.live(1), p.draft(1)], [{ price: 11 }, undefined]);
  });

  it('issues no token when a gate fails', () => {
    const { p } = publisher({ failing: ['checked'] });
    p.stage(1, { price: 12 });
    const plan = p.preview([1]);
    assert.deepEqual([plan.safe_to_publish, plan.plan_token, plan.gates.checked], [false, '', false]);
  });

  const refusals = [
    ['a save after the preview', ({ p }) => p.stage(1, { price: 13 }), [1], 'drafts changed since the preview; preview again'],
    ['a discard after the preview', ({ p }) => p.discard(1), [1], 'drafts changed since the preview; preview again'],
    ['other ids', () => {}, [1, 2], 'plan token covers other ids'],
    ['an expired token', ({ advance }) => advance(PLAN_TOKEN_TTL_MS), [1], 'plan token expired'],
    ['a spent token', ({ p }) => p.publish([1]), [1], 'unknown plan token'],
  ];
  for (const [name, change, ids, message] of refusals) {
    it(`refuses a plan token after ${name}`, () => {
      const world = publisher();
      world.p.stage(1, { price: 12 });
      const { plan_token: token } = world.p.preview([1]);
      change(world);
      assert.equal(world.p.refusal(ids, token), message);
    });
  }

  it('requires a token only for the plan form', () => {
    const { p } = publisher();
    assert.equal(p.refusal([1], ''), 'verified publish plan is required');
    assert.equal(p.refusal([1], undefined, { requireToken: false }), null);
    assert.equal(p.refusal([1], 'plan_unknown', { requireToken: false }), 'unknown plan token');
  });
});
