/* global isAttachmentUrl, plainClickedLink -- from shared/links.js, joined into this scope */
// A plain click on a link that leaves the current origin becomes a new-window request,
// which the shell hands to the system browser; the window keeps its page. Runs in every
// main-frame document, whatever its origin.
window.addEventListener(
  'click',
  (event) => {
    const link = plainClickedLink(event);
    if (!link || link.hasAttribute('download')) return;
    let url;
    try {
      url = new URL(link.getAttribute('href'), window.location.href);
    } catch (_) {
      return;
    }
    // Private attachments stay in the window (the attachment script handles them).
    if (isAttachmentUrl(url)) return;
    if (url.origin === window.location.origin) return;
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    event.preventDefault();
    window.open(url.href, '_blank', 'noopener');
  },
  true,
);
