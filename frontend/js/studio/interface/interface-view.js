// The interface editor: the list of interface definitions, and the opened
// one as a visual stage with an inspector, or as JSON.
import { registerViewLoader } from '../../navigation.js';
import { dom, shell } from '../../shell-state.js';
import { loadDefinition, openStage, replaceDefinition, wireEditor } from './interface-editor.js';
import { showJson, wireJson } from './interface-json.js';
import { wireList } from './interface-list.js';
import { modelsForStage } from './interface-models.js';

function showStatus(text, tone) {
  const line = dom('ifaceStatus');
  line.textContent = text;
  if (tone) line.dataset.tone = tone;
  else delete line.dataset.tone;
}

function showTab(json) {
  dom('ifaceTabStage').setAttribute('aria-selected', String(!json));
  dom('ifaceTabJson').setAttribute('aria-selected', String(json));
  dom('ifaceStagePane').classList.toggle('hide', json);
  dom('ifaceJsonPane').classList.toggle('hide', !json);
}

async function open(id) {
  showStatus(`Loading interface ${id}…`);
  let def;
  try {
    def = await loadDefinition(id);
  } catch (error) {
    showStatus(`Couldn't open interface ${id}: ${error.message}`, 'error');
    return;
  }
  if (!def) {
    showStatus(`Interface ${id} has no readable definition.`, 'error');
    return;
  }
  dom('ifaceEditor').classList.remove('hide');
  dom('ifaceEditorTitle').textContent = `Interface ${id}`;
  showJson(id, def, open);
  await openStage(id);
  showStatus('');
}

export function startView() {
  if (!shell.backend) {
    showStatus('Sign in using the Talvo launcher to edit interfaces.');
    return;
  }
  wireEditor(showStatus, modelsForStage);
  wireJson(showStatus, (id, def) => {
    replaceDefinition(id, def);
    showJson(id, def, open);
  });
  dom('ifaceTabStage').addEventListener('click', () => showTab(false));
  dom('ifaceTabJson').addEventListener('click', () => showTab(true));
  const reload = wireList(open, showStatus);
  registerViewLoader('interface', reload);
}
