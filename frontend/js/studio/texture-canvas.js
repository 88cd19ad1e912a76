// The texture editor's drawing surface: shows the pixels (or a channel, the
// live image, or 3 x 3 tiles) at a zoom, and turns pointer input into the
// current tool's edits. The canvas only displays: the pixels themselves live
// in the editor's image, never read back from the canvas.
import { brush, channelView, colourHex, fill, pickerColour, pixelAt, stroke } from './texture-pixels.js';
import { zoomStep } from './texture-rules.js';

export class TextureCanvas {
  // `editor` provides image(), liveImage(), beforeEdit(), afterEdit(), and
  // the tool inputs by id.
  constructor(canvas, stage, editor) {
    this.canvas = canvas;
    this.stage = stage;
    this.editor = editor;
    this.zoom = 1;
    this.last = null;
    this.panFrom = null;
    canvas.addEventListener('pointerdown', (event) => this.#down(event));
    canvas.addEventListener('pointermove', (event) => this.#move(event));
    for (const name of ['pointerup', 'pointercancel']) canvas.addEventListener(name, () => this.#up());
  }

  mode() {
    return {
      tool: document.querySelector('input[name="textureTool"]:checked')?.value ?? 'paint',
      tiled: document.getElementById('textureTiled').checked,
      live: document.getElementById('textureLive').checked,
      channel: document.getElementById('textureChannel').value,
    };
  }

  // Drawing needs a drawing tool and the plain view of the editable pixels.
  canDraw() {
    const { tool, tiled, live, channel } = this.mode();
    return tool !== 'pan' && !tiled && !live && channel === 'color' && this.editor.image() !== null;
  }

  colour() {
    return pickerColour(document.getElementById('textureColour').value, document.getElementById('textureAlpha').value);
  }

  brushSize() {
    return Math.max(1, Math.min(32, Math.round(Number(document.getElementById('textureBrush').value) || 1)));
  }

  render() {
    const { tiled, live, channel } = this.mode();
    const source = live ? this.editor.liveImage() ?? this.editor.image() : this.editor.image();
    if (!source) {
      this.canvas.width = 1;
      this.canvas.height = 1;
      return;
    }
    const shown = channelView(source, channel);
    const tiles = tiled ? 3 : 1;
    this.canvas.width = shown.width * tiles;
    this.canvas.height = shown.height * tiles;
    const context = this.canvas.getContext('2d');
    const data = new ImageData(new Uint8ClampedArray(shown.data), shown.width, shown.height);
    for (let ty = 0; ty < tiles; ty += 1) {
      for (let tx = 0; tx < tiles; tx += 1) context.putImageData(data, tx * shown.width, ty * shown.height);
    }
    this.canvas.style.width = `${this.canvas.width * this.zoom}px`;
    this.canvas.style.height = `${this.canvas.height * this.zoom}px`;
    document.getElementById('textureZoom').textContent = `${Math.round(this.zoom * 100)} %`;
  }

  setZoom(zoom) {
    this.zoom = Math.max(0.25, Math.min(16, zoom));
    this.render();
  }

  zoomBy(direction) { this.setZoom(zoomStep(this.zoom, direction)); }

  fit() {
    const image = this.editor.image();
    if (!image) return;
    // The stage's width, up to a comfortable square; its height follows the canvas.
    const room = Math.max(32, Math.min(this.stage.clientWidth - 18, 512));
    this.setZoom(room / (image.width * (this.mode().tiled ? 3 : 1)));
  }

  #point(event) {
    const rect = this.canvas.getBoundingClientRect();
    return {
      x: Math.floor(((event.clientX - rect.left) / rect.width) * this.canvas.width),
      y: Math.floor(((event.clientY - rect.top) / rect.height) * this.canvas.height),
    };
  }

  #down(event) {
    const { tool } = this.mode();
    if (tool === 'pan') {
      this.panFrom = { x: event.clientX, y: event.clientY, left: this.stage.scrollLeft, top: this.stage.scrollTop };
      return;
    }
    if (!this.canDraw()) return;
    const image = this.editor.image();
    const point = this.#point(event);
    if (tool === 'pick') {
      if (point.x < 0 || point.y < 0 || point.x >= image.width || point.y >= image.height) return;
      const pixel = pixelAt(image, point.x, point.y);
      document.getElementById('textureColour').value = colourHex(pixel);
      document.getElementById('textureAlpha').value = String(pixel[3]);
      return;
    }
    this.canvas.setPointerCapture?.(event.pointerId);
    this.editor.beforeEdit();
    const colour = tool === 'erase' ? [0, 0, 0, 0] : this.colour();
    const changed = tool === 'fill' ? fill(image, point.x, point.y, colour) : brush(image, point.x, point.y, this.brushSize(), colour);
    this.last = tool === 'fill' ? null : { point, colour };
    this.editor.afterEdit(changed);
  }

  #move(event) {
    if (this.panFrom) {
      this.stage.scrollLeft = this.panFrom.left - (event.clientX - this.panFrom.x);
      this.stage.scrollTop = this.panFrom.top - (event.clientY - this.panFrom.y);
      return;
    }
    if (!this.last || event.buttons === 0) return;
    const point = this.#point(event);
    const changed = stroke(this.editor.image(), this.last.point, point, this.brushSize(), this.last.colour);
    this.last.point = point;
    if (changed) this.editor.afterEdit(true, { continued: true });
  }

  #up() {
    this.last = null;
    this.panFrom = null;
  }
}
