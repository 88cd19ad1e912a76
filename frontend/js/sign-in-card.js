// The sign-in pane's two cards and the sign-in card's message line.
import { dom } from './shell-state.js';

// tone "error" for failures, "notice" for information such as an expired
// sign-in. An empty text hides the line.
export function showSignInMessage(text, tone = 'error') {
  const line = dom('loginError');
  if (!line) return;
  line.textContent = text;
  line.dataset.tone = tone;
  line.classList.toggle('hide', !text);
}

export function clearSignInMessage() {
  showSignInMessage('');
}

// "signin" or "pair".
export function showSignInCard(which) {
  dom('loginCard')?.classList.toggle('hide', which !== 'signin');
  dom('pairCard')?.classList.toggle('hide', which !== 'pair');
}

// Swaps an element's text for the duration of an operation; the returned
// function puts the old text back.
export function swapText(element, text) {
  if (!element) return () => {};
  const previous = element.textContent;
  element.textContent = text;
  return () => {
    element.textContent = previous;
  };
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
