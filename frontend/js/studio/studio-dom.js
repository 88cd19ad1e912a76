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
