// Periodic refresh of a view, only while it is the active view of the
// dashboard: a view that is not shown sends nothing.
import { currentPane } from './panes.js';

// Runs `onShow` each time `section` becomes the active view (and at once if
// it is), and `tick` every `periodMs` while it stays active with the
// dashboard shown.
export function refreshWhileActive(section, periodMs, { onShow, tick }) {
  let timer = null;
  const sync = () => {
    const active = section.classList.contains('active');
    if (active && timer === null) {
      timer = setInterval(() => {
        if (currentPane() === 'dashboard' && section.classList.contains('active')) tick();
      }, periodMs);
      onShow();
    } else if (!active && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
  new MutationObserver(sync).observe(section, { attributes: true, attributeFilter: ['class'] });
  sync();
}
