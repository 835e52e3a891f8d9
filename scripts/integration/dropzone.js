// The composer as a drop zone for files: a file drag over the composer highlights it, a
// drop fills the composer's file input as if the user had picked the files. A file dropped
// anywhere else is swallowed, so the web view neither opens nor navigates to it.
const DROP_HIGHLIGHT = ['border-primary', 'ring-2', 'ring-primary/20'];

function hasDraggedFiles(dataTransfer) {
  if (!dataTransfer) return false;
  if (dataTransfer.files && dataTransfer.files.length > 0) return true;
  return Array.from(dataTransfer.types || []).includes('Files');
}

function setComposerDropzoneActive(surface, active) {
  if (!(surface instanceof HTMLElement)) return;
  for (const name of DROP_HIGHLIGHT) {
    if (surface.classList.contains(name) !== active) surface.classList.toggle(name, active);
  }
}

const targetElement = (event) => (event.target instanceof Element ? event.target : null);
const surfaceUnder = (event) => {
  const target = targetElement(event);
  return target ? target.closest('.composer-surface') : null;
};

window.addEventListener(
  'dragenter',
  (event) => {
    if (!hasDraggedFiles(event.dataTransfer)) return;
    event.preventDefault();
    const surface = surfaceUnder(event);
    if (surface) setComposerDropzoneActive(surface, true);
  },
  true,
);
window.addEventListener(
  'dragover',
  (event) => {
    if (!hasDraggedFiles(event.dataTransfer)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    const surface = surfaceUnder(event);
    if (surface) setComposerDropzoneActive(surface, true);
  },
  true,
);
window.addEventListener(
  'dragleave',
  (event) => {
    const surface = surfaceUnder(event);
    if (!surface) return;
    const entering = event.relatedTarget;
    if (entering instanceof Node && surface.contains(entering)) return;
    setComposerDropzoneActive(surface, false);
  },
  true,
);
window.addEventListener(
  'drop',
  (event) => {
    if (!hasDraggedFiles(event.dataTransfer)) return;
    const target = targetElement(event);
    const composer = target ? target.closest('.workspace-composer') : null;
    const surface = composer ? composer.querySelector('.composer-surface') : null;
    if (surface) setComposerDropzoneActive(surface, false);
    if (!composer) {
      // Outside every composer the web view must neither open nor navigate to the file.
      event.preventDefault();
      return;
    }
    const files = event.dataTransfer.files;
    if (!files || files.length === 0) return;
    const input = composer.querySelector("input[type='file']");
    if (!(input instanceof HTMLInputElement) || input.type !== 'file') return;
    try {
      const transfer = new DataTransfer();
      for (const file of Array.from(files)) transfer.items.add(file);
      input.files = transfer.files;
    } catch (_) {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
    input.dispatchEvent(new Event('change', { bubbles: true }));
  },
  true,
);
