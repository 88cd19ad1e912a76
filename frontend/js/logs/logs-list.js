// The log viewer's virtual list: a spacer as tall as every line, and only
// the rows near the visible window rendered, as recycled, absolutely placed
// elements. Texts go in as text, never as markup.
import { clockOf, levelClass } from './log-rules.js';

const OVERSCAN = 10;
const FALLBACK_LINE_HEIGHT = 20;
const PIN_SLACK = 4;

export class VirtualList {
  constructor(list, spacer) {
    this.list = list;
    this.spacer = spacer;
    this.rows = [];
    this.lines = [];
    this.frame = 0;
    this.autoScroll = () => true;
    this.pinned = () => true;
  }

  lineHeight() {
    const height = parseFloat(getComputedStyle(this.list).lineHeight);
    return Number.isFinite(height) && height > 0 ? height : FALLBACK_LINE_HEIGHT;
  }

  // Whether the list is scrolled to within a few pixels of its end.
  atBottom() {
    const { scrollTop, scrollHeight, clientHeight } = this.list;
    return scrollHeight - (scrollTop + clientHeight) <= PIN_SLACK;
  }

  // Draws `lines` at the next animation frame (at most once a frame).
  show(lines) {
    this.lines = lines;
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
    });
  }

  cancel() {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
  }

  row(index) {
    while (this.rows.length <= index) {
      const row = document.createElement('div');
      row.className = 'logs-row';
      const clock = document.createElement('span');
      clock.className = 'logs-clock';
      const level = document.createElement('span');
      const logger = document.createElement('span');
      logger.className = 'logs-logger';
      const msg = document.createElement('span');
      msg.className = 'logs-msg';
      row.append(clock, level, logger, msg);
      this.spacer.append(row);
      this.rows.push(row);
    }
    return this.rows[index];
  }

  draw() {
    const height = this.lineHeight();
    const lines = this.lines;
    this.spacer.style.height = `${lines.length * height}px`;
    if (this.autoScroll() && this.pinned()) this.list.scrollTop = this.list.scrollHeight;
    const first = Math.max(0, Math.floor(this.list.scrollTop / height) - OVERSCAN);
    const last = Math.min(lines.length, Math.ceil((this.list.scrollTop + this.list.clientHeight) / height) + OVERSCAN);
    let used = 0;
    for (let index = first; index < last; index += 1, used += 1) {
      const line = lines[index];
      const row = this.row(used);
      row.hidden = false;
      row.style.top = `${index * height}px`;
      row.dataset.src = line.src;
      const [clock, level, logger, msg] = row.children;
      clock.textContent = clockOf(line);
      level.textContent = line.level || 'INFO';
      level.className = levelClass(line.level || 'INFO');
      logger.textContent = line.logger;
      msg.textContent = line.msg;
    }
    for (let index = used; index < this.rows.length; index += 1) this.rows[index].hidden = true;
  }
}
