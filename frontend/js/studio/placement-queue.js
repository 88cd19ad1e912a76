// The placement editor's draft queue: the staged drafts with a choice box and a
// Discard each, verification of the chosen ones into a plan, and publication
// (safe plans only, for users allowed to deploy, after ticking the reset notice
// and confirming). Any change of the choice drops the plan.
import { dom } from '../shell-state.js';
import { canPublish, gateLabel } from './drop-rules.js';
import { actionButton, element, gateItem } from './studio-dom.js';

export const DEPLOY_PERMISSION = 'game.cache-deploy';

export function createPlacementQueue({ call, onPublished }) {
  const chosen = new Set();
  let plan = null;
  const say = (text) => { dom('placementQueueStatus').textContent = text; };

  function mayPublish() {
    return canPublish(plan) && dom('placementUnderstand').checked && window.talvoUserHasPermission?.(DEPLOY_PERMISSION) === true;
  }

  function dropPlan() {
    plan = null;
    dom('placementPlan').classList.add('hide');
    dom('placementUnderstand').checked = false;
    dom('placementPublish').disabled = true;
  }

  async function load() {
    let staging;
    try {
      staging = await call('NpcPlacementStaging');
    } catch (error) {
      say(error.message);
      return;
    }
    const items = Array.isArray(staging?.items) ? staging.items : [];
    for (const id of [...chosen]) if (!items.some((d) => d.id === id)) chosen.delete(id);
    dom('placementQueue').replaceChildren(...items.map((draft) => {
      const item = element('li', 'placement-draft');
      const label = element('label', 'studio-check');
      const box = element('input');
      box.type = 'checkbox';
      box.checked = chosen.has(draft.id);
      box.dataset.draft = draft.id;
      box.addEventListener('change', () => {
        if (box.checked) chosen.add(draft.id); else chosen.delete(draft.id);
        dropPlan();
      });
      label.append(box, document.createTextNode(` ${draft.operation ?? ''} ${draft.key ?? ''} · draft ${draft.id} r${draft.revision}`));
      item.append(label, actionButton('Discard', 'button-ghost', () => { discard(draft).catch((e) => say(e.message)); }));
      return item;
    }));
    if (items.length === 0) say('No staged drafts.');
  }

  async function discard(draft) {
    dropPlan();
    await call('NpcPlacementDiscard', draft.id, draft.revision);
    chosen.delete(draft.id);
    await load();
    say(`Discarded draft ${draft.id}.`);
  }

  async function preview() {
    dropPlan();
    if (chosen.size === 0) {
      say('Select at least one staged draft.');
      return;
    }
    say('Verifying…');
    try {
      plan = await call('NpcPlacementPreview', [...chosen]);
    } catch (error) {
      say(error.message);
      return;
    }
    const gates = Array.isArray(plan?.gates) ? plan.gates : [];
    const warnings = Array.isArray(plan?.warnings) ? plan.warnings : [];
    dom('placementGates').replaceChildren(...gates.map((gate) => gateItem(gate, gateLabel(gate.name))),
      ...warnings.map((text) => element('li', 'studio-gate studio-gate-warning', `⚠ ${text}`)));
    dom('placementPlanSummary').textContent = `${String(plan?.expected_revision ?? '').slice(0, 10)} → `
      + `${String(plan?.candidate_revision ?? '').slice(0, 10)} · ${plan?.operation_count ?? 0} operation(s) · `
      + `spawns ${plan?.before_count ?? '?'} → ${plan?.after_count ?? '?'}`;
    dom('placementPlan').classList.remove('hide');
    dom('placementPublish').disabled = !mayPublish();
    say(canPublish(plan) ? 'Verified.' : 'This plan cannot be published.');
  }

  async function publish() {
    if (!mayPublish() || !window.confirm('Publish the verified placements to the live game?')) return;
    let done;
    try {
      done = await call('NpcPlacementPublish', plan.plan_token, true);
    } catch (error) {
      say(error.message);
      return;
    }
    dropPlan();
    chosen.clear();
    await load();
    say(`Published revision ${String(done?.source_revision ?? '').slice(0, 10)} · backup ${done?.runtime?.backup_id ?? '?'} · `
      + `${done?.runtime?.configured_spawns ?? '?'} static spawns reloaded.`);
    await onPublished();
  }

  dom('placementPreview').addEventListener('click', () => { preview().catch((e) => say(e.message)); });
  dom('placementUnderstand').addEventListener('change', () => { dom('placementPublish').disabled = !mayPublish(); });
  dom('placementPublish').addEventListener('click', () => { publish().catch((e) => say(e.message)); });
  return { load, dropPlan };
}
