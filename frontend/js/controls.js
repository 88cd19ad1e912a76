// Generic controls, wired once by delegation so sections loaded later work
// too: collapsible card parts (.toggle with data-collapse), settings blocks
// (.settings-block with a .settings-block-toggle in its head) and check boxes
// (.check).

const SHOWN = 'Hide ▾';
const HIDDEN = 'Show ▸';

function setToggleText(toggle, shown) {
  toggle.textContent = shown ? SHOWN : HIDDEN;
  toggle.setAttribute('aria-expanded', String(shown));
}

function flipCollapse(toggle) {
  const card = toggle.closest('.card, .settings-block') ?? document;
  const part = card.querySelector(`.collapse-${CSS.escape(toggle.dataset.collapse)}`);
  if (!part) return;
  const shown = part.classList.toggle('hide') === false;
  setToggleText(toggle, shown);
}

function flipSettingsBlock(toggle) {
  const block = toggle.closest('.settings-block');
  if (!block) return;
  const shown = !block.classList.toggle('collapsed');
  setToggleText(toggle, shown);
}

export function setCheck(box, on) {
  box.classList.toggle('on', on);
  box.textContent = on ? '✓' : '';
  box.setAttribute('aria-checked', String(on));
}

export function isChecked(box) {
  return Boolean(box) && box.classList.contains('on');
}

function flipCheck(box) {
  setCheck(box, !isChecked(box));
  box.dispatchEvent(new Event('change', { bubbles: true }));
}

export function wireGenericControls(root = document) {
  root.addEventListener('click', (event) => {
    const target = event.target;
    const collapse = target.closest('.toggle[data-collapse]');
    if (collapse) return flipCollapse(collapse);
    const blockToggle = target.closest('.settings-block-toggle');
    if (blockToggle) return flipSettingsBlock(blockToggle);
    const check = target.closest('.check');
    if (check) flipCheck(check);
  });
  // Check boxes are focusable spans; Space and Enter work as on a real one.
  root.addEventListener('keydown', (event) => {
    const check = event.target.closest?.('.check');
    if (!check || (event.key !== ' ' && event.key !== 'Enter')) return;
    event.preventDefault();
    flipCheck(check);
  });
}
