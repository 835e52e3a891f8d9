// What both link listeners (the attachment script's and the integration script's) decide
// alike. Joined into each of the two scripts, inside that script's own function scope.

// A private attachment address: its path, cut at the first storage marker, has a
// non-empty rest (up to the next marker or the end) that names an "attachments" folder.
// The shell's navigation policy applies the same rule to popups.
const STORAGE_MARKER = '/storage/v1/object/';

// eslint-disable-next-line no-unused-vars -- used by the files joined after this one
function isAttachmentUrl(url) {
  const path = url.pathname;
  const at = path.indexOf(STORAGE_MARKER);
  if (at < 0) return false;
  let rest = path.slice(at + STORAGE_MARKER.length);
  const next = rest.indexOf(STORAGE_MARKER);
  if (next >= 0) rest = rest.slice(0, next);
  return rest.length > 0 && rest.includes('/attachments/');
}

// The link under a plain primary click (no modifier key), or null: the only clicks the
// shell takes over, so a modified click keeps its meaning for the page.
// eslint-disable-next-line no-unused-vars -- used by the files joined after this one
function plainClickedLink(event) {
  if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return null;
  const target = event.target;
  return target && target.nodeType === Node.ELEMENT_NODE ? target.closest('a[href]') : null;
}
