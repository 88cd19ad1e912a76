// The NPC drop editor: the catalogue list with its summary and revision badge,
// one owner's table edited as a copy, verification into a plan, publication,
// and rollbacks from the catalogue's or the owner's history.
import { registerViewLoader } from '../navigation.js';
import { dom, logFailure, shell } from '../shell-state.js';
import {
  LIST_PAGE, SEARCH_DELAY_MS, canPublish, editableTable, gateLabel, newRule, publishedRevision, revisionBadge,
} from './drop-rules.js';
import { drawRules } from './drops-rules-editor.js';
import { actionButton, debounce, element, gateItem } from './studio-dom.js';

const SUMMARY_KEYS = ['table_count', 'rule_count', 'npc_table_count', 'system_table_count'];
const state = { page: 1, total: 0, live: '', owner: null, plan: null };
const call = (method, ...args) => shell.backend.call(method, ...args);
const say = (text) => { dom('dropStatus').textContent = text; };

async function loadList() {
  dom('dropListStatus').textContent = '';
  let list;
  try {
    list = await call('NpcDropList', dom('dropSearch').value, state.page, LIST_PAGE, dom('dropOwnerType').value);
  } catch (error) {
    dom('dropRevision').textContent = revisionBadge('');
    dom('dropListStatus').textContent = error.message;
    return;
  }
  state.live = typeof list?.source_revision === 'string' ? list.source_revision : '';
  state.total = Number(list?.total) || 0;
  dom('dropRevision').textContent = revisionBadge(state.live);
  for (const key of SUMMARY_KEYS) dom(`dropSummary-${key}`).textContent = String(list?.summary?.[key] ?? '—');
  const items = Array.isArray(list?.items) ? list.items : [];
  dom('dropList').replaceChildren(...items.map((entry) => {
    const item = element('li');
    const name = `${entry.owner_name ?? 'Owner'} · #${entry.owner_id}`;
    const open = actionButton(name, 'button-ghost studio-list-button', () => { openOwner(entry.owner_id).catch(logFailure('NpcDropGet')); });
    open.dataset.owner = String(entry.owner_id);
    item.append(open);
    return item;
  }));
  if (items.length === 0) dom('dropListStatus').textContent = 'No drop tables match.';
  const pages = Math.max(1, Math.ceil(state.total / LIST_PAGE));
  dom('dropPage').textContent = `Page ${state.page} of ${pages}`;
  dom('dropPrev').disabled = state.page <= 1;
  dom('dropNext').disabled = state.page >= pages;
}

function dropPlan() {
  state.plan = null;
  dom('dropPlan').classList.add('hide');
  dom('dropPublish').disabled = true;
}

function showPlan(plan) {
  state.plan = plan;
  const gates = Array.isArray(plan?.gates) ? plan.gates : [];
  dom('dropGates').replaceChildren(...gates.map((gate) => gateItem(gate, gateLabel(gate.name))));
  const candidate = String(plan?.candidate_revision ?? '').slice(0, 12);
  dom('dropPlanSummary').textContent = `${plan?.summary ?? ''}${candidate ? ` · candidate ${candidate}` : ''}`;
  dom('dropPublish').disabled = !canPublish(plan);
  dom('dropPlan').classList.remove('hide');
  say(canPublish(plan) ? 'Verified. Review the gates, then publish.' : 'This plan cannot be published.');
}

function edited() {
  dropPlan();
  say('');
}

function redrawRules() {
  const { table, iconVersion } = state.owner;
  drawRules(dom('dropRules'), table, {
    iconVersion,
    onEdit: edited,
    onRemove: (index) => {
      table.rules.splice(index, 1);
      redrawRules();
      edited();
    },
  });
}

function historyItem(entry, restore, { current }) {
  const item = element('li', 'studio-history-entry');
  const when = String(entry.published_at ?? '').replace('T', ' ').replace(/\.\d+Z$|Z$/, '');
  item.append(element('span', 'studio-history-text',
    `${String(entry.new_revision ?? '').slice(0, 12)} · ${entry.action ?? ''} · ${entry.summary ?? ''} · ${entry.actor_name ?? ''} · ${when}`));
  const restoreButton = actionButton(restore.label, 'button-outline', () => { restore.run(entry).catch(logFailure('NpcDropRollbackPreview')); });
  restoreButton.disabled = current;
  item.append(restoreButton);
  return item;
}

async function rollback(entry, ownerId) {
  dropPlan();
  say('Verifying…');
  try {
    showPlan(await call('NpcDropRollbackPreview', state.live, String(entry.new_revision ?? ''), ownerId ?? 0, ownerId === null));
  } catch (error) {
    say(error.message);
  }
}

async function loadHistory() {
  let history;
  try {
    history = await call('NpcDropHistory', 0, true, 50);
  } catch (error) {
    dom('dropHistory').replaceChildren(element('li', 'studio-message', error.message));
    return;
  }
  const items = Array.isArray(history?.items) ? history.items : [];
  dom('dropHistory').replaceChildren(...items.map((entry) => historyItem(entry,
    { label: 'Restore all', run: (e) => rollback(e, null) }, { current: entry.new_revision === state.live })));
}

async function openOwner(ownerId) {
  dropPlan();
  say('Loading…');
  let detail;
  try {
    detail = await call('NpcDropGet', ownerId, '');
  } catch (error) {
    say(error.message);
    return;
  }
  state.owner = {
    id: ownerId, revision: String(detail?.source_revision ?? ''), iconVersion: detail?.item_icon_version ?? '',
    table: editableTable(detail?.table ?? { owner_id: ownerId, rules: [] }),
  };
  dom('dropOwnerTitle').textContent = `${detail?.table?.owner_name ?? 'Owner'} · #${ownerId}`;
  dom('dropRollMax').value = String(state.owner.table.weighted_roll_max);
  dom('dropEditor').classList.remove('hide');
  redrawRules();
  const history = Array.isArray(detail?.history) ? detail.history : [];
  dom('dropOwnerHistory').replaceChildren(...history.map((entry) => historyItem(entry,
    { label: 'Restore', run: (e) => rollback(e, ownerId) }, { current: entry.new_revision === state.live })));
  say('');
}

async function verify(operation) {
  if (!state.owner) return;
  if (operation === 'delete' && !window.confirm(`Delete the whole drop table of owner ${state.owner.id}?`)) return;
  const table = operation === 'delete' ? { owner_id: state.owner.table.owner_id } : state.owner.table;
  dropPlan();
  say('Verifying…');
  try {
    showPlan(await call('NpcDropPreview', operation, table, state.owner.revision));
  } catch (error) {
    say(error.message);
  }
}

async function publish() {
  const plan = state.plan;
  if (!canPublish(plan) || !window.confirm('Publish this plan to the live game?')) return;
  let publication;
  try {
    publication = await call('NpcDropPublish', plan.plan_token, true);
  } catch (error) {
    say(error.message);
    return;
  }
  state.live = publishedRevision(publication, plan);
  dropPlan();
  await Promise.all([loadList(), loadHistory()]);
  if (state.owner) await openOwner(state.owner.id);
  say(`Published revision ${state.live.slice(0, 12)}.`);
}

function wire() {
  const searchLater = debounce(() => { state.page = 1; loadList().catch(logFailure('NpcDropList')); }, SEARCH_DELAY_MS);
  dom('dropSearch').addEventListener('input', searchLater);
  dom('dropOwnerType').addEventListener('change', () => { state.page = 1; loadList().catch(logFailure('NpcDropList')); });
  dom('dropPrev').addEventListener('click', () => { state.page -= 1; loadList().catch(logFailure('NpcDropList')); });
  dom('dropNext').addEventListener('click', () => { state.page += 1; loadList().catch(logFailure('NpcDropList')); });
  dom('dropRollMax').addEventListener('input', () => {
    if (!state.owner) return;
    const value = dom('dropRollMax').value.trim();
    state.owner.table.weighted_roll_max = /^\d+$/.test(value) ? Number(value) : 0;
    edited();
  });
  dom('dropAddRule').addEventListener('click', () => {
    if (!state.owner) return;
    state.owner.table.rules.push(newRule(dom('dropNewType').value));
    redrawRules();
    edited();
  });
  dom('dropVerify').addEventListener('click', () => { verify('upsert').catch(logFailure('NpcDropPreview')); });
  dom('dropDelete').addEventListener('click', () => { verify('delete').catch(logFailure('NpcDropPreview')); });
  dom('dropPublish').addEventListener('click', () => { publish().catch(logFailure('NpcDropPublish')); });
}

async function loadView() {
  await loadList();
  await loadHistory();
}

export function startView() {
  wire();
  registerViewLoader('npc-drops', loadView);
}
