// The repack panel of the cache overview: the raw artwork imported so far, the
// newest cache build with its progress (polled while it runs), and the actions
// (repack, import a raw folder, reset imports, delete the build, save the
// verified ZIP). One action runs at a time; every text from the services is
// set as text.
import { shell } from '../shell-state.js';
import {
  POLL_MS, canSave, importProgressText, importResultText, isActive, jobLine, progressPercent, rawImportLine,
  saveResultText,
} from './repack-rules.js';

const ACTION = 'TalvoCacheRepackAction';
const panel = { job: null, busy: false, timer: null, nodes: null, section: null };

// The panel's markup is part of the view's fragment; this finds its parts.
function build(section) {
  const find = (id) => section.querySelector(`#${id}`);
  return {
    raw: find('cacheRepackRaw'),
    job: find('cacheRepackJob'),
    bar: find('cacheRepackProgress'),
    status: find('cacheRepackStatus'),
    start: find('cacheRepackStart'),
    save: find('cacheRepackSave'),
    import: find('cacheRepackImport'),
    reset: find('cacheRepackReset'),
    remove: find('cacheRepackDelete'),
  };
}

function draw() {
  const { nodes, job } = panel;
  const active = isActive(job);
  nodes.job.textContent = jobLine(job);
  const percent = active ? progressPercent(job) : null;
  nodes.bar.classList.toggle('hide', percent === null);
  nodes.bar.setAttribute('aria-valuenow', String(percent ?? 0));
  nodes.bar.firstChild.style.width = `${percent ?? 0}%`;
  nodes.start.disabled = panel.busy || active;
  nodes.import.disabled = panel.busy || active;
  nodes.reset.disabled = panel.busy || active;
  nodes.save.disabled = panel.busy || !canSave(job);
  nodes.remove.disabled = panel.busy || !job?.id;
}

function showJob(job) {
  panel.job = job && typeof job === 'object' ? job : null;
  draw();
  schedulePoll();
}

function schedulePoll() {
  clearTimeout(panel.timer);
  panel.timer = null;
  if (!isActive(panel.job)) return;
  panel.timer = setTimeout(() => { poll().catch(() => {}); }, POLL_MS);
}

async function poll() {
  panel.timer = null;
  // A hidden view asks nothing; opening it again lists afresh.
  if (!panel.section.classList.contains('active') || !isActive(panel.job)) return;
  try {
    showJob(await shell.backend.call(ACTION, 'status', panel.job.id, '{}'));
  } catch (error) {
    panel.nodes.status.textContent = error.message;
    schedulePoll();
  }
}

async function listBuilds() {
  const listed = await shell.backend.call(ACTION, 'list', '', '{}');
  panel.nodes.raw.textContent = rawImportLine(listed?.raw_import);
  showJob(Array.isArray(listed?.jobs) ? listed.jobs[0] : null);
}

// Reads the imports and builds afresh; a failure shows in the panel.
export async function loadRepackPanel() {
  try {
    await listBuilds();
  } catch (error) {
    panel.nodes.status.textContent = `Couldn't load the cache builds: ${error.message}`;
  }
}

// Runs `work` unless another action is running; its error shows in the status.
async function exclusive(work) {
  if (panel.busy) return;
  panel.busy = true;
  draw();
  try {
    await work();
  } catch (error) {
    panel.nodes.status.textContent = error.message;
  } finally {
    panel.busy = false;
    draw();
  }
}

const actions = {
  start: async () => {
    panel.nodes.status.textContent = '';
    showJob(await shell.backend.call(ACTION, 'start', '', '{}'));
  },
  save: async () => {
    const path = await shell.backend.call('TalvoSaveCacheRepack', panel.job.id);
    panel.nodes.status.textContent = saveResultText(path);
  },
  import: async () => {
    panel.nodes.status.textContent = '';
    const result = await shell.backend.call('TalvoImportRawSpriteFolder');
    if (result === null || result === undefined) return;
    await listBuilds();
    panel.nodes.status.textContent = importResultText(result);
  },
  reset: async () => {
    await shell.backend.call(ACTION, 'clear-import', '', '{}');
    await listBuilds();
    panel.nodes.status.textContent = 'Raw imports reset.';
  },
  remove: async () => {
    await shell.backend.call(ACTION, 'delete', panel.job.id, '{}');
    await listBuilds();
    panel.nodes.status.textContent = 'Build deleted.';
  },
};

// Builds the panel at the end of `section`, once.
export function startRepackPanel(section) {
  panel.section = section;
  panel.nodes = build(section);
  for (const name of Object.keys(actions)) {
    panel.nodes[name].addEventListener('click', () => { exclusive(actions[name]); });
  }
  shell.backend.on('cache-repack:import', (progress) => {
    panel.nodes.status.textContent = importProgressText(progress);
  });
  draw();
}
