// The three top-level panes. Exactly one shows, chosen by body[data-pane].
import { dom } from './shell-state.js';

export function setPane(name) {
  document.body.dataset.pane = name;
  if (name === 'dashboard') mainArea()?.scrollTo(0, 0);
}

export function currentPane() {
  return document.body.dataset.pane;
}

export function mainArea() {
  return dom('paneDashboard')?.querySelector('main.main') ?? null;
}
