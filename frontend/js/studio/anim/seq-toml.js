// Rewrites array keys of a sequence's TOML text. A key assigned at the root
// is replaced in place however many lines its value spans; a key the root
// does not assign goes in before the first table header (so it never lands
// inside a table), or at the end when there is none. Text whose structure
// cannot be followed (an array or string that never ends) is refused rather
// than guessed at.

// For each line, whether it begins inside a value that started on an earlier
// line (an open array or multi-line string). Returns null when the text ends
// inside one.
function continuationLines(text) {
  const inside = [];
  let depth = 0;
  let string = null; // '"', "'", '"""' or "'''"
  let lineStart = true;
  for (let i = 0; i < text.length; i += 1) {
    if (lineStart) {
      inside.push(depth > 0 || (string !== null && string.length === 3));
      lineStart = false;
    }
    const ch = text[i];
    if (ch === '\n') {
      if (string !== null && string.length === 1) return null;
      lineStart = true;
      continue;
    }
    if (string !== null) {
      if (string[0] === '"' && ch === '\\') i += 1;
      else if (text.startsWith(string, i)) {
        i += string.length - 1;
        string = null;
      }
      continue;
    }
    if (ch === '#') {
      const end = text.indexOf('\n', i);
      i = (end < 0 ? text.length : end) - 1;
    } else if (ch === '"' || ch === "'") {
      string = text.startsWith(ch.repeat(3), i) ? ch.repeat(3) : ch;
      i += string.length - 1;
    } else if (ch === '[' && depth > 0) depth += 1;
    else if (ch === ']' && depth > 0) depth -= 1;
    else if (ch === '=' && depth === 0) {
      // An array value starts the bracket count; table headers never do.
      const rest = text.slice(i + 1).match(/^[ \t]*\[/);
      if (rest) {
        depth = 1;
        i += rest[0].length;
      }
    }
  }
  if (lineStart) inside.push(false);
  return depth > 0 || string !== null ? null : inside;
}

const escapeKey = (key) => key.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export function tomlArray(values) {
  return values.length === 0 ? '[ ]' : `[ ${values.join(', ')} ]`;
}

// entries: [[key, numbers], ...] -> { text } or { error }
export function rewriteTomlArrays(text, entries) {
  let lines = String(text).split('\n');
  for (const [key, values] of entries) {
    const inside = continuationLines(lines.join('\n'));
    if (inside === null) return { error: `cannot rewrite ${key}: the text has an array or string that never ends` };
    const assignment = new RegExp(`^\\s*(?:${escapeKey(key)}|"${escapeKey(key)}"|'${escapeKey(key)}')\\s*=`);
    const header = lines.findIndex((line, index) => !inside[index] && /^\s*\[/.test(line));
    const rootEnd = header < 0 ? lines.length : header;
    const replacement = `${key} = ${tomlArray(values)}`;
    const kept = [];
    let placed = false;
    for (let index = 0; index < lines.length; index += 1) {
      if (index < rootEnd && !inside[index] && assignment.test(lines[index])) {
        let end = index + 1;
        while (end < lines.length && inside[end]) end += 1;
        if (!placed) kept.push(replacement);
        placed = true;
        index = end - 1;
      } else {
        kept.push(lines[index]);
      }
    }
    if (!placed && header >= 0) {
      kept.splice(header, 0, replacement);
      placed = true;
    }
    if (!placed) {
      const trimmed = kept.join('\n').trimEnd();
      lines = (trimmed === '' ? [replacement] : [trimmed, replacement]).concat('');
    } else {
      lines = kept;
    }
  }
  return { text: lines.join('\n') };
}
