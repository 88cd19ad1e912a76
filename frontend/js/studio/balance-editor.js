// One balance editor (items or NPCs): the paged, searchable list of the game
// server's definitions, and the editor of one definition with its draft
// (save, discard) and its verification and publication. The section's
// fragment holds the elements named `${kind}Balance…`; this module fills them.
import { dom, logFailure, shell } from '../shell-state.js';
import {
  MESSAGES, PAGE_SIZE, SEARCH_DELAY_MS, canDiscard, canPublish, canSave, entryName, fieldValue, fieldsOf, fileLines,
  isChanged, itemIconURL, notSafeMessage, publishPrompt, recordLine, showsBadge, sourceBadge, workingCopy, COMBAT_TYPES,
} from './balance-rules.js';
import { button, element, input, labelled } from './studio-dom.js';

const call = (method, ...args) => shell.backend.call(method, ...args);

export function startBalanceEditor(kind, { onPublished } = {}) {
  const id = (name) => dom(`${kind}Balance${name}`);
  const state = { page: 1, total: 0, search: '', detail: null, working: null, busy: false, searchTimer: null };

  const status = (text) => { id('Status').textContent = text; };

  function listEntry(entry) {
    const item = element('li', 'balance-entry');
    const open = button('', 'balance-entry-button');
    open.dataset.id = String(entry.id);
    if (state.detail && Number(state.detail.id) === Number(entry.id)) open.setAttribute('aria-current', 'true');
    if (kind === 'item') {
      const icon = element('img', 'balance-icon');
      icon.alt = '';
      icon.width = 24;
      icon.height = 24;
      icon.addEventListener('error', () => icon.classList.add('hide'));
      icon.src = itemIconURL(Number(entry.id));
      open.append(icon);
    }
    open.append(element('span', 'balance-entry-id', `#${entry.id}`), element('span', 'balance-entry-name', entryName(entry)));
    if (showsBadge(entry.status)) open.append(element('span', `balance-badge balance-badge-${entry.status}`, entry.status));
    open.addEventListener('click', () => { openDefinition(Number(entry.id)).catch(logFailure('TalvoDefinitionGet')); });
    item.append(open);
    return item;
  }

  async function loadList() {
    id('ListStatus').textContent = 'Loading…';
    let list;
    try {
      list = await call('TalvoDefinitionList', kind, state.search, state.page, PAGE_SIZE);
    } catch (error) {
      id('ListStatus').textContent = `Couldn't load the definitions: ${error.message}`;
      return;
    }
    state.total = Number(list?.total ?? 0);
    const items = list?.items ?? [];
    id('Source').textContent = sourceBadge(list);
    id('List').replaceChildren(...items.map(listEntry));
    id('ListStatus').textContent = items.length ? '' : 'No definitions match.';
    const pages = Math.max(1, Math.ceil(state.total / PAGE_SIZE));
    id('PageText').textContent = `Page ${state.page} of ${pages}`;
    id('Prev').disabled = state.page <= 1;
    id('Next').disabled = state.page >= pages;
  }

  function control(field, value) {
    const controlId = `${kind}Field-${field.key}`;
    if (field.type === 'bool') {
      const box = input(controlId, { type: 'checkbox' });
      box.checked = value === true;
      box.className = 'balance-check';
      box.addEventListener('change', () => update(field, box.checked));
      return labelled(field.label, box);
    }
    if (field.type === 'combat') {
      const select = element('select', 'input');
      select.id = controlId;
      for (const [choice, label] of COMBAT_TYPES) {
        const option = element('option', '', label);
        option.value = choice;
        select.append(option);
      }
      select.value = value === null || value === undefined ? '' : String(value);
      select.addEventListener('change', () => update(field, select.value));
      return labelled(field.label, select);
    }
    const numeric = field.type !== 'text';
    const box = input(controlId, { value: value ?? (numeric ? 0 : ''), inputMode: numeric ? 'decimal' : undefined });
    if (field.maxLength) box.maxLength = field.maxLength;
    box.addEventListener('input', () => update(field, box.value));
    return labelled(field.label, box);
  }

  function update(field, text) {
    state.working[field.key] = fieldValue(field, text);
    drawActions();
  }

  function drawActions() {
    const { detail } = state;
    const editable = canSave(detail);
    id('Save').disabled = state.busy || !editable || !isChanged(state.working, detail.definition);
    id('Discard').classList.toggle('hide', !canDiscard(detail));
    id('Discard').disabled = state.busy;
    id('Publish').classList.toggle('hide', !canPublish(detail));
    id('Publish').disabled = state.busy || isChanged(state.working, detail.definition);
  }

  function drawDetail() {
    const { detail } = state;
    id('Empty').classList.add('hide');
    id('Editor').classList.remove('hide');
    id('Title').textContent = `#${detail.id} ${entryName(detail.definition)}`;
    id('DetailStatus').textContent = detail.status ?? '';
    id('DetailStatus').className = `balance-badge balance-badge-${detail.status}`;
    id('Record').textContent = recordLine(detail);
    id('Files').replaceChildren(...fileLines(detail).map((line) => element('li', '', line)));
    id('Stale').classList.toggle('hide', canSave(detail));
    const fieldset = id('Fields');
    fieldset.disabled = !canSave(detail);
    fieldset.replaceChildren(...fieldsOf(kind).map((field) => control(field, state.working[field.key])));
    drawActions();
  }

  function show(detail) {
    state.detail = detail;
    state.working = workingCopy(detail?.definition);
    drawDetail();
  }

  async function openDefinition(definitionId) {
    status('');
    try {
      show(await call('TalvoDefinitionGet', kind, definitionId));
    } catch (error) {
      status(`Couldn't load the definition: ${error.message}`);
      return;
    }
    id('List').querySelectorAll('.balance-entry-button').forEach((node) => {
      node.toggleAttribute('aria-current', Number(node.dataset.id) === definitionId);
    });
  }

  async function save() {
    const { detail } = state;
    try {
      show(await call('TalvoDefinitionSave', kind, Number(detail.id), state.working, String(detail.revision ?? '')));
    } catch (error) {
      status(`Save failed: ${error.message}`);
      return;
    }
    status(MESSAGES.saved);
    await loadList();
  }

  async function discard() {
    const { detail } = state;
    if (!window.confirm(`Discard the draft of #${detail.id}?`)) return;
    try {
      show(await call('TalvoDefinitionDiscard', kind, Number(detail.id), String(detail.revision ?? '')));
    } catch (error) {
      status(`Discard failed: ${error.message}`);
      return;
    }
    status(MESSAGES.discarded);
    await loadList();
  }

  // One verification or publication at a time.
  async function verifyAndPublish() {
    if (state.busy) return;
    state.busy = true;
    drawActions();
    try {
      await reviewAndPublish(Number(state.detail.id));
    } finally {
      state.busy = false;
      if (state.detail) drawActions();
    }
  }

  async function reviewAndPublish(definitionId) {
    status(MESSAGES.checking);
    let preview;
    try {
      preview = await call('TalvoDefinitionPreview', kind, [definitionId]);
    } catch (error) {
      status(`Verification failed: ${error.message}`);
      return;
    }
    const unsafe = notSafeMessage(preview);
    if (unsafe) {
      status(unsafe);
      return;
    }
    if (!window.confirm(publishPrompt(preview))) {
      status('');
      return;
    }
    status(MESSAGES.publishing);
    try {
      const publication = await call('TalvoDefinitionPublish', String(preview.planToken));
      if (publication?.published !== true) throw new Error(MESSAGES.notConfirmed);
    } catch (error) {
      status(`Publish failed: ${error.message}`);
      return;
    }
    await Promise.all([loadList(), openDefinition(definitionId)]);
    status(MESSAGES.published);
    onPublished?.();
  }

  id('Search').addEventListener('input', () => {
    clearTimeout(state.searchTimer);
    state.searchTimer = setTimeout(() => {
      state.search = id('Search').value.trim();
      state.page = 1;
      loadList().catch(logFailure('TalvoDefinitionList'));
    }, SEARCH_DELAY_MS);
  });
  id('Prev').addEventListener('click', () => { state.page -= 1; loadList().catch(logFailure('TalvoDefinitionList')); });
  id('Next').addEventListener('click', () => { state.page += 1; loadList().catch(logFailure('TalvoDefinitionList')); });
  id('Save').addEventListener('click', () => { save().catch(logFailure('TalvoDefinitionSave')); });
  id('Discard').addEventListener('click', () => { discard().catch(logFailure('TalvoDefinitionDiscard')); });
  id('Publish').addEventListener('click', () => { verifyAndPublish().catch(logFailure('TalvoDefinitionPublish')); });

  return {
    loadList,
    reloadDetail: () => (state.detail ? openDefinition(Number(state.detail.id)) : Promise.resolve()),
  };
}
