// Small DOM helpers the studio editors share. Every text is set as text.

export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function button(text, className, onClick) {
  const node = element('button', `button ${className}`, text);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

// A labelled field; `control` is an input or select.
export function field(label, control) {
  const wrap = element('label', 'field');
  wrap.append(element('span', 'field-label', label), control);
  return wrap;
}

export function numberInput(value, onChange) {
  const input = element('input', 'input');
  input.type = 'number';
  input.step = '1';
  input.value = value === null || value === undefined ? '' : String(value);
  input.addEventListener('input', () => onChange(input.value));
  return input;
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
  const input = element('input');
  input.type = 'checkbox';
  input.checked = checked;
  input.addEventListener('change', () => onChange(input.checked));
  wrap.append(input, document.createTextNode(` ${label}`));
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
