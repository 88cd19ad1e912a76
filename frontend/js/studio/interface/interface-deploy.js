// Deploying an interface's label texts with the plan form of the cache
// deploy: preview, read the gates, confirm the exact plan, publish it with
// its token. Only "disabledMessage" and "enabledMessage" go live; the other
// fields stay in staging.

const GATES = [
  ['base_round_trip'], ['current_text_only', 'known_bootstrap'], ['candidate_text_only'], ['candidate_round_trip'],
  ['manifest_matches_live'],
];

// The gates as ticks, e.g. "✓ base_round_trip · ✗ candidate_text_only".
export function gateLine(result) {
  const gates = result?.gates && typeof result.gates === 'object' ? result.gates : {};
  return GATES.map((names) => {
    const name = names.find((n) => n in gates) ?? names[0];
    return `${gates[name] === true ? '✓' : '✗'} ${name}`;
  }).join(' · ');
}

const digest = (value) => String(value ?? '').slice(0, 16);

// What a preview allows: { stop: text } or { token, prompt }.
export function readPreview(id, preview) {
  if (preview?.safe_to_publish !== true) return { stop: preview?.publish_blocker || `not safe to publish (${gateLine(preview)})` };
  if (preview.pending_edits === 0) return { stop: `The labels of interface ${id} are already live.` };
  if (typeof preview.plan_token !== 'string' || preview.plan_token === '') return { stop: 'verified plan was not issued' };
  return {
    token: preview.plan_token,
    prompt: `Publish the labels of interface ${id}?\n` +
      `Live archive ${digest(preview.live_archive_sha256)} → planned ${digest(preview.planned_archive_sha256)}.\n` +
      'Only the enabled and disabled message texts are published; every other field stays in staging.',
  };
}

// The publish's outcome as the status line says it.
export function publishOutcome(id, result) {
  if (result?.published === true) return { ok: true, text: `Published the labels of interface ${id}.` };
  return { ok: false, text: `publish did not complete: ${result?.error || 'the services did not publish'}` };
}
