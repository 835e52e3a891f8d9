// A private attachment address: its path, cut at the first storage marker, has a
// non-empty rest (up to the next marker or the end) that names an "attachments" folder.
// The shell's navigation policy applies the same rule to popups. Joined into each script
// that needs it, inside that script's own function scope.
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
