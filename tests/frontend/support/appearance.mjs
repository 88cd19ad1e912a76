// The two schemes of the default look for page tests, applied to the root
// element the way the page's appearance settings apply a palette: the four
// palette colours and the colour on the accent as style variables, and the
// colour mode as an attribute. Motion is reduced so that nothing is caught
// half-way through an entrance animation.
/* global window, document */

export const SCHEMES = Object.freeze({
  dark: { bg: '#0D0A14', text: '#E8E6F2', accent: '#9B5CF6', gold: '#D4A34A', onAccent: '#FFFFFF' },
  light: { bg: '#F5F1FD', text: '#211433', accent: '#673ABB', gold: '#79571A', onAccent: '#FFFFFF' },
});

export function applyScheme(page, scheme) {
  return page.evaluate(([name, palette]) => {
    const root = document.documentElement;
    root.dataset.colorMode = name;
    root.style.setProperty('--bg', palette.bg);
    root.style.setProperty('--text', palette.text);
    root.style.setProperty('--palette-accent', palette.accent);
    root.style.setProperty('--gold', palette.gold);
    root.style.setProperty('--palette-on-accent', palette.onAccent);
    root.classList.add('appearance-reduced-motion');
  }, [scheme, SCHEMES[scheme]]).then(() => settle(page));
}

// Resolves once no animation or transition runs (the shortened colour
// transitions of a scheme change, a view's entrance), so what a test
// measures is what stays on screen.
export function settle(page) {
  return page.evaluate(() => {
    const frame = () => new Promise((resolve) => window.requestAnimationFrame(resolve));
    return (async () => {
      await frame();
      for (let tries = 0; tries < 100; tries += 1) {
        if (!document.getAnimations().some((animation) => animation.playState === 'running')) return;
        await frame();
      }
    })();
  });
}
