// Small DOM helpers the studio editors share. Texts are always set as text,
// never as markup, whatever the services sent.

export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = String(text);
  return node;
}

export function button(text, className = 'button button-outline') {
  const node = element('button', className, text);
  node.type = 'button';
  return node;
}

// A labelled control: <label class="field"><span class="field-label">…</span>control</label>.
export function labelled(label, control) {
  const field = element('label', 'field');
  field.append(element('span', 'field-label', label), control);
  return field;
}

export function input(id, { type = 'text', value = '', inputMode } = {}) {
  const node = element('input', 'input');
  node.id = id;
  node.type = type;
  node.value = String(value);
  if (inputMode) node.inputMode = inputMode;
  return node;
}

// A button that runs `onClick`; `className` adds to "button".
export function actionButton(text, className, onClick) {
  const node = button(text, `button ${className}`);
  node.addEventListener('click', onClick);
  return node;
}

export function numberInput(value, onChange) {
  const node = element('input', 'input');
  node.type = 'number';
  node.step = '1';
  node.value = value === null || value === undefined ? '' : String(value);
  node.addEventListener('input', () => onChange(node.value));
  return node;
}

export function selectInput(options, value, onChange) {
  const select = element('select', 'input');
  for (const option of options) {
    const [optionValue, text] = Array.isArray(option) ? option : [option, option];
    const node = element('option', '', text);
    node.value = String(optionValue);
    select.append(node);
  }
  select.value = String(value);
  select.addEventListener('change', () => onChange(select.value));
  return select;
}

export function checkInput(label, checked, onChange) {
  const wrap = element('label', 'studio-check');
  const box = element('input');
  box.type = 'checkbox';
  box.checked = checked;
  box.addEventListener('change', () => onChange(box.checked));
  wrap.append(box, document.createTextNode(` ${label}`));
  return wrap;
}

// One gate line: its name with blanks for underscores, a cross when it failed.
export function gateItem(gate, label) {
  const failed = gate.passed === false;
  const item = element('li', failed ? 'studio-gate studio-gate-failed' : 'studio-gate', `${failed ? '✗' : '✓'} ${label}`);
  if (gate.detail) item.append(element('span', 'studio-gate-detail', ` · ${gate.detail}`));
  return item;
}

// Runs `fn` once `delay` ms after the last call.
export function debounce(fn, delay) {
  let timer = null;
  return (...args) => {
    clearTimeout(timer);
    timer = setTimeout(() => fn(...args), delay);
  };
}
