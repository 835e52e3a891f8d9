// The DOM sync loop: one check, run for every batch of changes to the document's tree,
// on every key release and on demand (window.__BRINDEL_SYNC_DOM__), that repairs what the
// page renders (version labels, the "@here" offer and chips) and keeps the scroll pinning
// attached to the current message log. It stands last in its scope: it starts once every
// step it runs exists.

// What a pass reads from the document stays valid until the document changes, so an idle
// pass (no mutation since the last one) reuses it instead of querying a large page again.
// Selection, layout, time and scroll position are read afresh on every pass.
let documentChanged = true;
let scan = null;
let scannedVersion;
const watcher =
  typeof MutationObserver === 'function'
    ? new MutationObserver(() => {
        documentChanged = true;
      })
    : null;

// While a file preview is open a pass does no more than correct the version labels.
function check() {
  try {
    if (!watcher || watcher.takeRecords().length > 0) documentChanged = true;
    const version = window.__BRINDEL_DESKTOP_VERSION__;
    if (documentChanged || version !== scannedVersion || !scan) {
      documentChanged = false;
      scannedVersion = version;
      desktop.syncVersionLabels();
      scan = { preview: document.querySelector('[data-brindel-file-preview]') !== null, fresh: true };
      if (scan.preview) return;
      scan.mentions = desktop.scanMentionElements();
      scan.log = desktop.findConversationLog();
    } else {
      scan.fresh = false;
      if (scan.preview) return;
    }
    desktop.syncHereMention(scan.mentions);
    if (scan.fresh) desktop.decorateHereChips();
    desktop.followConversationLog(scan.log, scan.fresh);
  } catch (_) {
    // The page keeps working whatever one pass meets.
  }
}
window.__BRINDEL_SYNC_DOM__ = check;

const start = () => {
  if (!document.body) return;
  if (watcher) {
    watcher.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  }
  check();
  new MutationObserver(check).observe(document.body, { childList: true, subtree: true });
};
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', start, { once: true });
} else {
  start();
}
