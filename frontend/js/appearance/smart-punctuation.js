// Typographic punctuation while typing in a few free-text fields: curly
// quotes, and short sequences such as "->" turned into their symbol.

const OPENERS = new Set(['(', '[', '{']);
const SEQUENCES = [
  ['...', '…'], ['--', '—'], ['->', '→'], ['<-', '←'], ['>=', '≥'], ['<=', '≤'], ['!=', '≠'], ['+-', '±'],
];
const QUOTES = { '"': ['“', '”'], "'": ['‘', '’'] };

// The fields it applies to: the support subject and description, the ticket
// reply and the placement descriptions.
export const SMART_FIELDS = '#supportSubject, #supportDescription, #ticketReplyText, [data-placement-description]';

// The replacement for a character just typed, given the text before it:
// {remove, insert} (how many characters before the caret, the new one
// included, give way to `insert`), or null when nothing changes.
export function smartReplacement(before, typed) {
  if (QUOTES[typed]) {
    const previous = before.slice(-1);
    const opening = previous === '' || /\s/.test(previous) || OPENERS.has(previous);
    return { remove: 1, insert: QUOTES[typed][opening ? 0 : 1] };
  }
  const tail = before.slice(-2) + typed;
  for (const [sequence, symbol] of SEQUENCES) {
    if (tail.endsWith(sequence)) return { remove: sequence.length, insert: symbol };
  }
  return null;
}

function applyReplacement(field, { remove, insert }) {
  const end = field.selectionStart;
  const start = end - remove;
  const limit = field.maxLength;
  if (limit >= 0 && field.value.length - remove + insert.length > limit) return;
  field.setSelectionRange(start, end);
  // A normal edit keeps the change on the undo stack.
  let edited = false;
  try {
    edited = document.execCommand('insertText', false, insert);
  } catch {
    edited = false;
  }
  if (edited) return;
  field.setRangeText(insert, start, end, 'end');
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

let replacing = false;

// Listens to the document's input events while `isOn()` says so.
export function installSmartPunctuation(isOn) {
  document.addEventListener('input', (event) => {
    if (replacing || !isOn() || event.isComposing || event.inputType !== 'insertText') return;
    if (typeof event.data !== 'string' || [...event.data].length !== 1) return;
    const field = event.target;
    if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) || !field.matches(SMART_FIELDS)) return;
    const caret = field.selectionStart;
    if (caret === null || caret !== field.selectionEnd || caret < 1) return;
    const replacement = smartReplacement(field.value.slice(0, caret - 1), field.value.slice(caret - 1, caret));
    if (!replacement) return;
    replacing = true;
    try {
      applyReplacement(field, replacement);
    } finally {
      replacing = false;
    }
  });
}
