// Keeps private attachments inside the window: an attachment address opens an in-page
// preview (or downloads in place) instead of a new window, which the desktop shell would
// hand to the system browser. Runs in every main-frame document, before the page's scripts.
/* global isAttachmentUrl, plainClickedLink -- from shared/links.js, joined into this scope */
const PREVIEW_ID = 'brindel-desktop-file-preview';
const PREVIEW_MARKER = 'data-brindel-file-preview';
const PDF_FAILED = "Couldn't open this PDF.";

const nativeOpen = window.open.bind(window);
let previewObjectUrl = '';

function filenameFromUrl(url) {
  const path = url.pathname;
  const segment = path.slice(path.lastIndexOf('/') + 1) || 'file';
  let name = segment;
  try {
    name = decodeURIComponent(segment) || segment;
  } catch (_) {
    name = segment;
  }
  // The storage's upload prefix: "42-report.pdf" is "report.pdf".
  const unprefixed = name.replace(/^[0-9]+-/, '');
  return unprefixed || name;
}

function kindFromName(name) {
  const dot = name.lastIndexOf('.');
  const ext = (dot >= 0 ? name.slice(dot + 1) : name).toLowerCase();
  if (['png', 'jpg', 'jpeg', 'gif', 'webp', 'avif'].includes(ext)) return 'image';
  if (['mp4', 'webm', 'mov', 'm4v'].includes(ext)) return 'video';
  if (['mp3', 'wav', 'm4a', 'ogg', 'aac'].includes(ext)) return 'audio';
  if (ext === 'pdf') return 'pdf';
  return 'other';
}

function previewIsOpen() {
  return document.querySelector('[' + PREVIEW_MARKER + ']') !== null;
}

function element(tag, style, text) {
  const el = document.createElement(tag);
  if (style) el.style.cssText = style;
  if (text !== undefined) el.textContent = text;
  return el;
}

async function downloadInPlace(address, name) {
  try {
    const response = await fetch(address);
    if (!response.ok) return;
    const objectUrl = URL.createObjectURL(await response.blob());
    const anchor = document.createElement('a');
    anchor.href = objectUrl;
    anchor.download = name;
    anchor.rel = 'noopener';
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(objectUrl), 1500);
  } catch (_) {
    // A failed download shows nothing and opens no browser.
  }
}

function onPreviewKey(event) {
  if (event.key !== 'Escape') return;
  event.preventDefault();
  event.stopPropagation();
  closeDesktopFilePreview();
}

function closeDesktopFilePreview() {
  const overlay = document.getElementById(PREVIEW_ID);
  if (overlay) overlay.remove();
  document.removeEventListener('keydown', onPreviewKey, true);
  if (previewObjectUrl) {
    URL.revokeObjectURL(previewObjectUrl);
    previewObjectUrl = '';
  }
}

const BUTTON_STYLE =
  'width:32px;height:32px;border:0;border-radius:6px;background:transparent;color:inherit;cursor:pointer;font-size:16px;';

function mountPdfViewer(body, source, header) {
  body.style.alignItems = 'stretch';
  body.style.justifyContent = 'stretch';
  body.style.flexDirection = 'column';
  body.style.overflow = 'hidden';
  body.style.background = '#fff';

  const scroller = element('div', 'flex:1;min-height:0;overflow:auto;background:#fff;');
  const pageHost = element(
    'div',
    'display:flex;flex-direction:column;align-items:center;gap:16px;padding:0 16px 16px;width:100%;',
  );
  scroller.appendChild(pageHost);

  let zoom = 1.0;
  let currentPage = 1;
  const pages = () => Array.from(pageHost.querySelectorAll('canvas'));
  const pageLabel = element(
    'span',
    'min-width:56px;text-align:center;font-size:12px;font-variant-numeric:tabular-nums;',
  );
  const zoomLabel = element(
    'span',
    'min-width:48px;text-align:center;font-size:12px;font-variant-numeric:tabular-nums;',
  );

  function updatePage() {
    const all = pages();
    currentPage = 1;
    all.forEach((canvas, index) => {
      if (canvas.offsetTop <= scroller.scrollTop + 24) currentPage = index + 1;
    });
    pageLabel.textContent = all.length ? currentPage + ' / ' + all.length : '–';
  }

  function scrollToPage(number) {
    const all = pages();
    if (!all.length) return;
    const target = Math.min(Math.max(number, 1), all.length);
    scroller.scrollTop = all[target - 1].offsetTop;
    updatePage();
  }

  function applyZoom() {
    zoomLabel.textContent = Math.round(zoom * 100) + '%';
    for (const canvas of pages()) {
      const width = Number(canvas.dataset.cssWidth);
      const height = Number(canvas.dataset.cssHeight);
      if (width > 0 && height > 0) {
        canvas.style.width = Math.ceil(width * zoom) + 'px';
        canvas.style.height = Math.ceil(height * zoom) + 'px';
      }
    }
    updatePage();
  }

  function setZoom(value) {
    zoom = Math.min(1.0, Math.max(0.5, Math.round(value * 100) / 100));
    applyZoom();
  }

  function button(text, label, action) {
    const b = element('button', BUTTON_STYLE, text);
    b.type = 'button';
    b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
  }

  const controls = element('div', 'display:flex;align-items:center;gap:4px;margin-left:auto;');
  controls.append(
    button('‹', 'Previous page', () => scrollToPage(currentPage - 1)),
    pageLabel,
    button('›', 'Next page', () => scrollToPage(currentPage + 1)),
    element('span', 'width:1px;height:16px;margin:0 4px;background:var(--border,#1c1e22);'),
    button('−', 'Zoom out', () => setZoom(zoom - 0.1)),
    zoomLabel,
    button('+', 'Zoom in', () => setZoom(zoom + 0.1)),
  );
  scroller.addEventListener('scroll', updatePage);

  applyZoom();
  header.insertBefore(controls, header.lastChild);
  body.replaceChildren(scroller);

  const fail = () => {
    pageHost.textContent = PDF_FAILED;
  };
  // The page's renderer may arrive after the preview: one attempt now, then one every
  // 100 ms for about five seconds.
  function attempt() {
    const render = window.__BRINDEL_RENDER_PDF__;
    if (typeof render !== 'function') return false;
    try {
      Promise.resolve(render(source, pageHost)).then(applyZoom, fail);
    } catch (_) {
      fail();
    }
    return true;
  }
  if (attempt()) return;
  let ticks = 0;
  const timer = setInterval(() => {
    ticks += 1;
    const done = attempt();
    if (done || ticks > 50) {
      clearInterval(timer);
      if (ticks > 50 && !pageHost.firstElementChild) fail();
    }
  }, 100);
}

function mountViewer(body, kind, name, source, header) {
  let viewer;
  if (kind === 'image') {
    viewer = element('img', 'max-width:100%;max-height:100%;object-fit:contain;');
    viewer.src = source;
    viewer.alt = name;
  } else if (kind === 'video') {
    viewer = element('video', 'max-width:100%;max-height:100%;');
    viewer.src = source;
    viewer.controls = true;
    viewer.setAttribute('playsinline', '');
  } else if (kind === 'audio') {
    viewer = document.createElement('audio');
    viewer.src = source;
    viewer.controls = true;
  } else if (kind === 'pdf') {
    mountPdfViewer(body, source, header);
    return;
  } else {
    viewer = element('iframe', 'width:100%;height:100%;border:0;background:#fff;');
    // The content is served from the app's own origin as an object URL: an HTML
    // attachment must not run script with the app's privileges.
    viewer.setAttribute('sandbox', '');
    viewer.src = source;
    viewer.title = name;
  }
  body.replaceChildren(viewer);
}

function openDesktopFilePreview(address) {
  if (!document.body) return;
  closeDesktopFilePreview();
  const url = new URL(address, window.location.href);
  const name = filenameFromUrl(url);
  const kind = kindFromName(name);

  const overlay = element(
    'div',
    'position:fixed;inset:0;z-index:10000;display:flex;align-items:center;justify-content:center;background:rgba(0,0,0,.65);padding:40px;',
  );
  overlay.id = PREVIEW_ID;
  overlay.setAttribute(PREVIEW_MARKER, '');
  overlay.className = 'workspace-theme';
  const frame = element(
    'div',
    'position:relative;display:flex;flex-direction:column;width:100%;height:100%;overflow:hidden;border-radius:8px;border:1px solid var(--border,#1c1e22);background:var(--card,#131417);color:var(--card-foreground,#e8e8e8);',
  );
  const header = element(
    'div',
    'position:absolute;inset:0 0 auto 0;z-index:20;display:flex;align-items:center;gap:8px;padding:10px 12px;background:color-mix(in oklab, var(--card,#131417) 50%, transparent);opacity:0;pointer-events:none;transition:opacity 150ms;',
  );
  const title = element(
    'div',
    'flex:1;min-width:0;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;font-size:14px;font-weight:500;',
    name,
  );
  const close = element(
    'button',
    'flex-shrink:0;height:32px;padding:0 10px;border-radius:6px;border:0;background:transparent;color:inherit;cursor:pointer;',
    'Close',
  );
  close.type = 'button';
  close.setAttribute('aria-label', 'Close preview');
  const body = element(
    'div',
    'flex:1;min-height:0;display:flex;align-items:center;justify-content:center;overflow:hidden;background:var(--muted,#1a1b1e);',
  );
  body.appendChild(element('div', 'font-size:14px;opacity:.7;', 'Loading preview…'));
  header.append(title, close);
  frame.append(header, body);
  overlay.appendChild(frame);
  document.body.appendChild(overlay);

  frame.addEventListener('mouseenter', () => {
    header.style.opacity = '1';
    header.style.pointerEvents = 'auto';
  });
  frame.addEventListener('mouseleave', () => {
    header.style.opacity = '0';
    header.style.pointerEvents = 'none';
  });
  close.addEventListener('click', closeDesktopFilePreview);
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) closeDesktopFilePreview();
  });
  document.addEventListener('keydown', onPreviewKey, true);

  (async () => {
    let source = url.href;
    try {
      const response = await fetch(url.href);
      if (response.ok) {
        const blob = await response.blob();
        const type = kind === 'pdf' ? 'application/pdf' : blob.type || 'application/octet-stream';
        const typed = blob.type === type ? blob : blob.slice(0, blob.size, type);
        previewObjectUrl = URL.createObjectURL(typed);
        source = previewObjectUrl;
      }
    } catch (_) {
      // The viewer gets the signed address itself.
    }
    // A preview closed while its content loaded stays closed.
    if (!overlay.isConnected) return;
    mountViewer(body, kind, name, source, header);
  })();
}

function brindelDesktopOpen(...args) {
  try {
    const url = args[0];
    const text = url === null || url === undefined || url === '' ? '' : String(url);
    if (text) {
      const resolved = new URL(text, window.location.href);
      if (isAttachmentUrl(resolved)) {
        if (!previewIsOpen()) openDesktopFilePreview(resolved.href);
        return null;
      }
    }
  } catch (_) {
    // Anything unparseable goes to the engine's own window.open unchanged.
  }
  return nativeOpen(...args);
}

window.open = brindelDesktopOpen;

window.addEventListener(
  'click',
  (event) => {
    const link = plainClickedLink(event);
    if (!link) return;
    let url;
    try {
      url = new URL(link.getAttribute('href'), window.location.href);
    } catch (_) {
      return;
    }
    if (!isAttachmentUrl(url)) return;
    event.preventDefault();
    event.stopPropagation();
    const named = link.getAttribute('download');
    const downloadName = named ? named : filenameFromUrl(url);
    if (link.hasAttribute('download')) {
      downloadInPlace(url.href, downloadName);
      return;
    }
    if (!previewIsOpen()) openDesktopFilePreview(url.href);
  },
  true,
);
