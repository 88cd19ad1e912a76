// The NPC draft queue: every stored draft with its changed fields; current
// ("staged") drafts can be selected, previewed together as one plan and that
// reviewed plan published. Any change of the selection drops the plan.
import { dom, logFailure, shell } from '../shell-state.js';
import { MESSAGES, ascending, entryName, gateLine, notSafeMessage, publishPrompt, selectableIds } from './balance-rules.js';
import { element } from './studio-dom.js';

const call = (method, ...args) => shell.backend.call(method, ...args);

export function startDraftQueue({ onPublished } = {}) {
  const state = { staging: null, selected: new Set(), plan: null, busy: false };
  const status = (text) => { dom('npcQueueStatus').textContent = text; };

  function dropPlan() {
    state.plan = null;
    dom('npcQueuePlan').classList.add('hide');
  }

  function setSelected(ids) {
    state.selected = new Set(ids);
    dropPlan();
    draw();
  }

  function row(item) {
    const line = element('li', 'balance-queue-item');
    const box = element('input', 'balance-check');
    box.type = 'checkbox';
    box.id = `npcQueue-${item.id}`;
    box.disabled = item.status !== 'staged';
    box.checked = state.selected.has(Number(item.id));
    box.addEventListener('change', () => {
      const next = new Set(state.selected);
      if (box.checked) next.add(Number(item.id));
      else next.delete(Number(item.id));
      setSelected(next);
    });
    const label = element('label', 'balance-queue-label');
    label.htmlFor = box.id;
    label.append(element('span', 'balance-entry-id', `#${item.id}`), element('span', '', entryName(item)),
      element('span', `balance-badge balance-badge-${item.status}`, item.status));
    const fields = element('p', 'balance-message', `Changed: ${(item.changedFields ?? []).join(', ') || 'nothing'}`
      + ` · ${item.actorName ?? ''}`);
    line.append(box, label, fields);
    return line;
  }

  function draw() {
    const items = state.staging?.items ?? [];
    dom('npcQueueList').replaceChildren(...items.map(row));
    if (!items.length) status('No drafts.');
  }

  async function reload() {
    try {
      state.staging = await call('TalvoDefinitionStaging', 'npc');
    } catch (error) {
      status(`Couldn't load the drafts: ${error.message}`);
      return;
    }
    const valid = new Set(selectableIds(state.staging));
    state.selected = new Set([...state.selected].filter((id) => valid.has(id)));
    dropPlan();
    status('');
    draw();
  }

  function drawPlan(preview) {
    dom('npcQueueGates').replaceChildren(...(preview.gates ?? []).map((gate) => element('li',
      `balance-badge ${gate.passed === true ? 'balance-badge-pass' : 'balance-badge-fail'}`, gateLine(gate))));
    dom('npcQueueChanges').replaceChildren(...(preview.changes ?? []).map((change) => element('li', '',
      `#${change.id} ${entryName(change)}: ${(change.changedFields ?? []).join(', ')}`)));
    dom('npcQueuePublish').disabled = notSafeMessage(preview) !== null;
    dom('npcQueuePlan').classList.remove('hide');
  }

  async function preview() {
    if (state.busy) return;
    const ids = ascending(state.selected);
    if (!ids.length) {
      status(MESSAGES.selectDraft);
      return;
    }
    state.busy = true;
    status(MESSAGES.checking);
    try {
      const plan = await call('TalvoDefinitionPreview', 'npc', ids);
      // A selection changed meanwhile makes this plan someone else's.
      if (ascending(state.selected).join() !== ids.join()) return;
      state.plan = plan;
      drawPlan(plan);
      status(notSafeMessage(plan) ?? 'Plan reviewed.');
    } catch (error) {
      status(`Verification failed: ${error.message}`);
    } finally {
      state.busy = false;
    }
  }

  async function publish() {
    const { plan } = state;
    if (state.busy || !plan || notSafeMessage(plan) !== null) return;
    if (!window.confirm(publishPrompt(plan))) return;
    state.busy = true;
    dom('npcQueuePublish').disabled = true;
    status(MESSAGES.publishing);
    try {
      const publication = await call('TalvoDefinitionPublish', String(plan.planToken));
      if (publication?.published !== true) throw new Error(MESSAGES.notConfirmed);
    } catch (error) {
      status(`Publish failed: ${error.message}`);
      dom('npcQueuePublish').disabled = false;
      return;
    } finally {
      state.busy = false;
    }
    state.selected = new Set();
    await reload();
    status(MESSAGES.published);
    await onPublished?.();
  }

  dom('npcQueueReload').addEventListener('click', () => { reload().catch(logFailure('TalvoDefinitionStaging')); });
  dom('npcQueueSelectValid').addEventListener('click', () => setSelected(selectableIds(state.staging)));
  dom('npcQueuePreview').addEventListener('click', () => { preview().catch(logFailure('TalvoDefinitionPreview')); });
  dom('npcQueuePublish').addEventListener('click', () => { publish().catch(logFailure('TalvoDefinitionPublish')); });
  return { reload };
}
