// Runs in every frame, before the frame's own scripts: a page cannot close the window. The
// engine would let a script close a window whose history holds a single page, and it tears
// the page down before the shell hears of it; a browser refuses the call for a tab with a
// history, and so does this, for the page and for every frame that reaches the page's
// window.close (frames of its origin). A frame of another site calls the engine's own
// close through top.close(); the shell closes the window then (platform/linux/page_close).
const refused = {
  close() {
    console.warn('Brindel: a page cannot close the window');
  },
}.close;
for (const target of [window, Object.getPrototypeOf(window)]) {
  if (Object.prototype.hasOwnProperty.call(target, 'close')) {
    Object.defineProperty(target, 'close', { value: refused, writable: false, enumerable: true, configurable: false });
  }
}
