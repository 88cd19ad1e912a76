// The measuring script the benchmark puts into the launcher's page through
// WebDriver. It wraps, without changing what they do:
// - requestAnimationFrame: counts the callbacks and times them (a callback
//   of the preview is its whole frame: script, GL commands and the copy);
// - CanvasRenderingContext2D.drawImage onto a canvas inside the preview's
//   host: the shared renderer copies every finished picture into the
//   preview this way, so one copy is one frame the user sees; timed, since
//   the copy is where the page waits for the GL work to finish;
// - WebGL drawArrays/drawElements: draw calls and triangles sent;
// - getContext: every WebGL context the page creates, kept to count them.
// Installed once the page is ready, before any studio view has drawn.
/* global window, document, CanvasRenderingContext2D, HTMLCanvasElement, WebGLRenderingContext, WebGL2RenderingContext */

function installProbe(hostId) {
  if (window.renderProbe) return false;
  const probe = {
    callbacks: 0, callbackMs: 0, copies: 0, copyMs: 0, drawCalls: 0, drawMs: 0, triangles: 0, contexts: [],
  };
  window.renderProbe = probe;

  const nativeFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => nativeFrame((time) => {
    const start = performance.now();
    try {
      callback(time);
    } finally {
      probe.callbacks += 1;
      probe.callbackMs += performance.now() - start;
    }
  });

  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function copy(...args) {
    if (!this.canvas.closest?.(`#${hostId}`)) return drawImage.apply(this, args);
    const start = performance.now();
    try {
      return drawImage.apply(this, args);
    } finally {
      probe.copies += 1;
      probe.copyMs += performance.now() - start;
    }
  };

  for (const api of [WebGLRenderingContext, WebGL2RenderingContext]) {
    const { TRIANGLES } = api;
    for (const name of ['drawArrays', 'drawElements']) {
      const draw = api.prototype[name];
      // drawArrays(mode, first, count), drawElements(mode, count, type, offset)
      const countAt = name === 'drawArrays' ? 2 : 1;
      api.prototype[name] = function counted(...args) {
        const start = performance.now();
        try {
          return draw.apply(this, args);
        } finally {
          probe.drawCalls += 1;
          probe.drawMs += performance.now() - start;
          if (args[0] === TRIANGLES) probe.triangles += Math.floor(args[countAt] / 3);
        }
      };
    }
  }

  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function context(kind, ...rest) {
    const made = getContext.call(this, kind, ...rest);
    if (made && /webgl/.test(String(kind)) && !probe.contexts.includes(made)) probe.contexts.push(made);
    return made;
  };
  return true;
}

// The counters now, with the page's clock and the contexts' state.
function readProbe(hostId) {
  const probe = window.renderProbe;
  const { contexts, ...counters } = probe;
  return {
    ...counters,
    now: performance.now(),
    contextsCreated: contexts.length,
    contextsLive: contexts.filter((gl) => !gl.isContextLost()).length,
    canvas: (() => {
      const canvas = document.querySelector(`#${hostId} canvas`);
      return canvas ? [canvas.width, canvas.height] : null;
    })(),
  };
}

export const installProbeScript = (hostId) => `return (${installProbe})(${JSON.stringify(hostId)})`;
export const readProbeScript = (hostId) => `return (${readProbe})(${JSON.stringify(hostId)})`;
