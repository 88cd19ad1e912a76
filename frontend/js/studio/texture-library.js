// The PNG library, the classic script vendor/pngjs.js, loaded the first time
// the texture editor needs it: the page's start does not wait for it.
let loading = null;

export function loadPngLibrary() {
  if (window.png?.PNG) return Promise.resolve();
  loading ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'vendor/pngjs.js';
    script.addEventListener('load', resolve, { once: true });
    script.addEventListener('error', () => {
      loading = null;
      script.remove();
      reject(new Error('the PNG library is not loaded'));
    }, { once: true });
    document.head.append(script);
  });
  return loading;
}

export async function pngClass() {
  await loadPngLibrary();
  if (!window.png?.PNG) throw new Error('the PNG library is not loaded');
  return window.png.PNG;
}
