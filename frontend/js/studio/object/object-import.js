// The model import of a reference object: choose one of its models and "new"
// or "replace" (with the model to replace), preview, then publish exactly
// that plan. A failed publish drops the plan, so the next one starts with a
// fresh preview.
import { dom, shell } from '../../shell-state.js';
import { importArguments, importOutcome, importProblem, meshText } from './object-rules.js';

const current = { objectId: null, planToken: '' };

function dropPlan() {
  current.planToken = '';
  dom('objectImportPublish').disabled = true;
}

// Shows the import for `object` ({ id, modelIds }) when it has models, else hides it.
export function showImport(object) {
  dropPlan();
  dom('objectImportStatus').textContent = '';
  const models = object?.modelIds ?? [];
  dom('objectImport').classList.toggle('hide', models.length === 0);
  current.objectId = models.length === 0 ? null : object.id;
  dom('objectImportModel').replaceChildren(...models.map((id) => {
    const option = document.createElement('option');
    option.value = String(id);
    option.textContent = `Model ${id}`;
    return option;
  }));
}

async function preview() {
  dropPlan();
  const chosen = importArguments(current.objectId, Number(dom('objectImportModel').value),
    dom('objectImportMode').value, dom('objectImportTarget').value);
  if (chosen.error) {
    dom('objectImportStatus').textContent = chosen.error;
    return;
  }
  dom('objectImportStatus').textContent = 'Checking the import…';
  let answer;
  try {
    answer = await shell.backend.call('CachePreviewModelImport', ...chosen.args);
  } catch (error) {
    dom('objectImportStatus').textContent = error.message;
    return;
  }
  const meshes = [meshText('Converted', answer?.mesh), meshText('Existing', answer?.existing_mesh)].filter(Boolean);
  dom('objectMeshSummary').textContent = meshes.join(' | ');
  const problem = importProblem(answer);
  if (problem !== null) {
    dom('objectImportStatus').textContent = problem;
    return;
  }
  current.planToken = answer.plan_token;
  dom('objectImportPublish').disabled = false;
  dom('objectImportStatus').textContent = `Ready to import as model ${answer.target_model_id}${answer.identical ? ' (identical to it)' : ''}.`;
}

async function publish() {
  const token = current.planToken;
  if (!token) return;
  dropPlan();
  dom('objectImportStatus').textContent = 'Publishing the import…';
  try {
    const result = await shell.backend.call('CachePublishModelImport', token);
    dom('objectImportStatus').textContent = importOutcome(result);
  } catch (error) {
    dom('objectImportStatus').textContent = `${importOutcome(null)} ${error.message}`;
  }
}

export function wireImport() {
  dom('objectImportMode').addEventListener('change', () => {
    dom('objectImportTargetField').classList.toggle('hide', dom('objectImportMode').value !== 'replace');
    dropPlan();
  });
  dom('objectImportModel').addEventListener('change', dropPlan);
  dom('objectImportTarget').addEventListener('input', dropPlan);
  dom('objectImportPreview').addEventListener('click', () => { preview(); });
  dom('objectImportPublish').addEventListener('click', () => { publish(); });
}
