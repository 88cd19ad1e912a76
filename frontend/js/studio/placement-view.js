// The NPC placement editor: the filtered list, the map over its terrain, the
// edited placement (validated 280 ms after the last change, staged as a
// draft), the NPC chooser, and the draft queue with its plan.
import { registerViewLoader } from '../navigation.js';
import { dom, logFailure, shell } from '../shell-state.js';
import { revisionBadge } from './drop-rules.js';
import { ZOOM_IN, ZOOM_OUT } from './map-transform.js';
import { createPlacementForm } from './placement-form.js';
import { createPlacementMap } from './placement-map.js';
import { createPlacementQueue } from './placement-queue.js';
import {
  LIST_PAGE, NO_IDENTITY, VALIDATE_DELAY_MS, deleteArgs, descriptionOf, editablePlacement, liveNpcName,
  placementToEdit, stageArgs,
} from './placement-rules.js';
import { createPlacementUnderlay } from './placement-underlay.js';
import { actionButton, debounce, element } from './studio-dom.js';

const NPC_PAGE = 10;
const SEARCH_DELAY_MS = 220;
const state = { page: 1, total: 0, source: '', key: '', draft: null, valid: false };
const call = (method, ...args) => shell.backend.call(method, ...args);
const say = (text) => { dom('placementStatus').textContent = text; };
const plane = () => Number(dom('placementPlane').value);
let form;
let map;
let underlay;
let queue;

async function loadList() {
  dom('placementListStatus').textContent = '';
  let list;
  try {
    list = await call('NpcPlacementList', dom('placementSearch').value, state.page, LIST_PAGE, plane(),
      dom('placementMovement').value, dom('placementSource').value, dom('placementDraft').value);
  } catch (error) {
    dom('placementListStatus').textContent = error.message;
    return;
  }
  state.source = String(list?.source_revision ?? '');
  state.total = Number(list?.total) || 0;
  dom('placementRevision').textContent = revisionBadge(state.source, 10);
  const items = Array.isArray(list?.items) ? list.items : [];
  dom('placementList').replaceChildren(...items.map((entry) => {
    const item = element('li');
    const text = `${entry.description || `NPC ${entry.npc_id}`} · ${entry.key} · (${entry.x}, ${entry.y})${entry.status && entry.status !== 'clean' ? ` · ${entry.status}` : ''}`;
    const open = actionButton(text, 'button-ghost studio-list-button', () => { openPlacement(entry.key).catch(logFailure('NpcPlacementGet')); });
    open.dataset.key = String(entry.key);
    item.append(open);
    return item;
  }));
  if (items.length === 0) dom('placementListStatus').textContent = 'No placements match.';
  const pages = Math.max(1, Math.ceil(state.total / LIST_PAGE));
  dom('placementPage').textContent = `Page ${state.page} of ${pages}`;
  dom('placementPrev').disabled = state.page <= 1;
  dom('placementNext').disabled = state.page >= pages;
}

async function loadMap() {
  try {
    const answer = await call('NpcPlacementMap', plane());
    map.setPoints(Array.isArray(answer?.points) ? answer.points : []);
  } catch (error) {
    dom('placementTerrainStatus').textContent = error.message;
  }
}

function showIssues(issues) {
  dom('placementIssues').replaceChildren(...issues.map((issue) => element('li',
    `studio-issue studio-issue-${issue.severity === 'error' ? 'error' : 'warning'}`,
    `${issue.path ? `${issue.path}: ` : ''}${issue.message ?? ''}`)));
}

function setValid(valid) {
  state.valid = valid;
  dom('placementStage').disabled = !valid;
}

async function validate() {
  const { issue, placement } = form.read();
  if (!placement) {
    if (issue) showIssues([{ severity: 'error', message: issue }]);
    return;
  }
  try {
    const result = await call('NpcPlacementValidate', placement, state.key);
    showIssues(Array.isArray(result?.issues) ? result.issues : []);
    setValid(result?.ok === true);
  } catch (error) {
    showIssues([{ severity: 'error', message: error.message }]);
  }
}
const validateLater = debounce(() => { validate().catch(logFailure('NpcPlacementValidate')); }, VALIDATE_DELAY_MS);

function changed() {
  setValid(false);
  const { placement } = form.read();
  if (placement) map.setEdited(placement);
  validateLater();
}

function edit(placement, { key, draft, title }) {
  state.key = key;
  state.draft = draft;
  form.show(placement);
  map.setEdited(placement);
  if (placement.plane !== plane() && placement.plane >= 0 && placement.plane <= 3) {
    dom('placementPlane').value = String(placement.plane);
    map.setPlane(placement.plane);
    loadMap().catch(logFailure('NpcPlacementMap'));
  }
  map.home();
  dom('placementTitle').textContent = title;
  dom('placementDelete').disabled = key === '';
  say('');
  changed();
}

async function openPlacement(key) {
  let detail;
  try {
    detail = await call('NpcPlacementGet', key);
  } catch (error) {
    say(error.message);
    return;
  }
  const draft = detail?.draft ?? null;
  edit(placementToEdit(detail), { key, draft, title: `Placement ${key}${draft ? ` · draft ${draft.id}` : ''}` });
}

function newPlacement(from) {
  const centre = map.view;
  const placement = editablePlacement(from ?? { x: Math.round(centre.cx), y: Math.round(centre.cy), plane: plane() });
  edit(placement, { key: '', draft: null, title: from ? `New placement (copy of ${from.key})` : 'New placement' });
}

async function stage(args) {
  let result;
  try {
    result = await call('NpcPlacementStage', ...args);
  } catch (error) {
    say(error.message);
    return;
  }
  if (result?.ok === false) {
    showIssues(Array.isArray(result.issues) ? result.issues : []);
    say('Validation failed; nothing was staged.');
    return;
  }
  state.draft = result?.draft ?? state.draft;
  if (result?.draft?.key && state.key === '') state.key = result.draft.key;
  say(`Staged ${result?.draft?.operation ?? ''} as draft ${result?.draft?.id ?? ''}.`);
  queue.dropPlan();
  await Promise.all([queue.load(), loadList()]);
}

function stageEdit() {
  const { placement } = form.read();
  if (!placement || !state.valid) return;
  const created = state.key === '';
  stage(stageArgs({ key: created ? '' : state.key, placement, sourceRevision: state.source, draft: state.draft }))
    .catch(logFailure('NpcPlacementStage'));
}

function stageDeletion() {
  if (state.key === '' || !window.confirm(`Stage the deletion of placement ${state.key}?`)) return;
  stage(deleteArgs({ key: state.key, sourceRevision: state.source, draft: state.draft })).catch(logFailure('NpcPlacementStage'));
}

async function findNpcs() {
  let list;
  try {
    list = await call('TalvoDefinitionList', 'npc', dom('placementNpcSearch').value, 1, NPC_PAGE);
  } catch (error) {
    say(error.message);
    return;
  }
  const items = Array.isArray(list?.items) ? list.items : [];
  dom('placementNpcs').replaceChildren(...items.map((npc) => {
    const item = element('li');
    item.append(actionButton(`${String(npc.name ?? '').replace(/_/g, ' ')} · #${npc.id}`, 'button-ghost studio-list-button',
      () => { chooseNpc(npc.id).catch(logFailure('TalvoDefinitionGet')); }));
    return item;
  }));
}

async function chooseNpc(id) {
  if (!form.open) newPlacement();
  let detail;
  try {
    detail = await call('TalvoDefinitionGet', 'npc', id);
  } catch (error) {
    say(error.message);
    return;
  }
  const name = liveNpcName(detail);
  if (name === null) {
    say(NO_IDENTITY);
    return;
  }
  form.set('npc_id', id);
  const { placement } = form.read();
  if (!form.descriptionTouched || !placement?.description) form.set('description', descriptionOf(name));
  say('');
  changed();
}

function wire() {
  const reload = () => { state.page = 1; loadList().catch(logFailure('NpcPlacementList')); };
  dom('placementSearch').addEventListener('input', debounce(reload, SEARCH_DELAY_MS));
  for (const id of ['placementMovement', 'placementSource', 'placementDraft']) dom(id).addEventListener('change', reload);
  dom('placementPlane').addEventListener('change', () => {
    map.setPlane(plane());
    queue.dropPlan();
    reload();
    loadMap().catch(logFailure('NpcPlacementMap'));
  });
  dom('placementPrev').addEventListener('click', () => { state.page -= 1; loadList().catch(logFailure('NpcPlacementList')); });
  dom('placementNext').addEventListener('click', () => { state.page += 1; loadList().catch(logFailure('NpcPlacementList')); });
  dom('placementNew').addEventListener('click', () => newPlacement());
  dom('placementZoomIn').addEventListener('click', () => map.zoom(ZOOM_IN));
  dom('placementZoomOut').addEventListener('click', () => map.zoom(ZOOM_OUT));
  dom('placementFit').addEventListener('click', () => map.fit());
  dom('placementHome').addEventListener('click', () => map.home());
  dom('placementTerrain').addEventListener('change', () => map.setTerrainHidden(!dom('placementTerrain').checked));
  dom('placementTerrainRefresh').addEventListener('click', () => { underlay.refresh().catch(logFailure('NpcPlacementUnderlay')); });
  dom('placementStage').addEventListener('click', stageEdit);
  dom('placementDelete').addEventListener('click', stageDeletion);
  dom('placementNpcSearch').addEventListener('input', debounce(() => { findNpcs().catch(logFailure('TalvoDefinitionList')); },
    SEARCH_DELAY_MS));
}

async function loadView() {
  await Promise.all([loadList(), loadMap(), queue.load(), underlay.refresh()]);
}

export function startView() {
  underlay = createPlacementUnderlay({
    call,
    onStatus: (text) => { dom('placementTerrainStatus').textContent = text; },
    requestDraw: () => map?.redraw(),
  });
  map = createPlacementMap(dom('placementMap'), {
    underlay,
    onMove: (x, y) => { form.set('x', x); form.set('y', y); },
    onDrop: () => changed(),
    onDuplicate: (point) => newPlacement(point),
  });
  form = createPlacementForm(dom('placementForm'), { onChange: changed });
  queue = createPlacementQueue({ call, onPublished: () => Promise.all([loadList(), loadMap()]) });
  wire();
  registerViewLoader('npc-placement', loadView);
}
