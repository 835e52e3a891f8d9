// url: /app
// In-app attachment handling and the file preview.
const ATT = '/storage/v1/object/sign/files/attachments/';
const overlay = (doc = document) => doc.getElementById('brindel-desktop-file-preview');
// overlay > frame > header > title
const titleOf = (o) => o.firstChild.firstChild.firstChild;
const closePreview = (doc = document) => {
  const o = overlay(doc);
  if (o) o.querySelector("button[aria-label='Close preview']").click();
};
async function mounted(kindSelector, doc = document) {
  return waitFor(() => overlay(doc) && overlay(doc).querySelector(kindSelector), kindSelector + ' viewer');
}

// The first element matching `selector` that is added under `root`, as soon as it is added
// (before any task runs that could load it).
function added(root, selector) {
  return new Promise((resolve) => {
    const found = () => root.querySelector(selector);
    if (found()) return resolve(found());
    const observer = new MutationObserver(() => {
      if (!found()) return;
      observer.disconnect();
      resolve(found());
    });
    observer.observe(root, { childList: true, subtree: true });
  });
}

test('window.open of an attachment opens one overlay and returns null; a second request changes nothing', async () => {
  const result = window.open(ATT + '42-photo.png?token=a', '_blank');
  eq(result, null);
  const o = overlay();
  assert(o, 'overlay');
  eq(o.getAttribute('data-brindel-file-preview'), '');
  eq(o.className, 'workspace-theme');
  eq(window.open(ATT + '47-notes.txt?token=b'), null);
  eq(document.querySelectorAll('[data-brindel-file-preview]').length, 1);
  eq(titleOf(o).textContent, 'photo.png', 'title shows the first file');
  const img = await mounted('img');
  eq(img.alt, 'photo.png');
  assert(img.src.startsWith('blob:'), 'image shown from an object URL');
  closePreview();
  eq(overlay(), null);
});

test('window.open passes everything else to the engine unchanged and returns its result', async () => {
  const calls = [];
  const marker = { opened: true };
  const inst = await freshInstance({
    before: (win) => {
      win.open = function (...args) {
        calls.push(args.length + ':' + args.map(String).join('|'));
        return marker;
      };
    },
  });
  eq(inst.win.open('https://pay.example/checkout', 'pay', 'width=400') === marker, true);
  eq(inst.win.open() === marker, true);
  eq(inst.win.open('') === marker, true);
  eq(inst.win.open('http://[bad') === marker, true);
  eq(inst.win.open(ATT + 'x.png'), null);
  eq(calls, ['3:https://pay.example/checkout|pay|width=400', '0:', '1:', '1:http://[bad']);
  inst.dispose();
});

test('link clicks: plain clicks preview, modified or non-primary clicks are left alone', async () => {
  const link = document.getElementById('att-text');
  for (const init of [{ ctrlKey: true }, { metaKey: true }, { shiftKey: true }, { altKey: true }, { button: 1 }]) {
    // Cancel the engine's own handling so nothing navigates during the test.
    const guard = (e) => e.preventDefault();
    document.addEventListener('click', guard);
    const event = click(link, init);
    document.removeEventListener('click', guard);
    eq(overlay(), null, JSON.stringify(init));
    assert(event.defaultPrevented, 'left to the page');
  }
  const inner = document.createElement('span');
  inner.textContent = 'inner';
  link.appendChild(inner);
  const event = click(inner);
  assert(event.defaultPrevented, 'default prevented');
  assert(overlay(), 'preview opened from a click inside the link');
  inner.remove();
  await mounted('iframe');
  closePreview();
});

test('download links save in place under the right name', async () => {
  const saved = [];
  let answered = 0;
  const inst = await freshInstance({
    before: (win) => {
      win.HTMLAnchorElement.prototype.click = function () {
        saved.push({ download: this.download, rel: this.rel, blob: this.href.startsWith('blob:'), attached: this.isConnected });
      };
      const engineFetch = win.fetch.bind(win);
      win.fetch = (...args) => engineFetch(...args).finally(() => (answered += 1));
    },
  });
  const links = [
    ['saved-notes.txt', ATT + '47-notes.txt'],
    ['', ATT + '47-notes.txt'],
    ['', ATT + 'caf%C3%A9%20menu.txt'],
    ['', ATT + 'missing-123-.txt'],
  ];
  for (const [name, href] of links) {
    const a = inst.doc.createElement('a');
    a.href = href;
    a.setAttribute('download', name);
    inst.doc.body.appendChild(a);
    const event = new inst.win.MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
    a.dispatchEvent(event);
    assert(event.defaultPrevented, 'intercepted ' + href);
  }
  // The missing file is answered with 404 like the others with their files; a frame after
  // the last answer, a save of it would have been made.
  await waitFor(() => answered === 4 && saved.length === 3, 'four answers and three downloads');
  await nextFrame();
  eq(saved.length, 3);
  // The downloads run concurrently; their order is the network's.
  saved.sort((a, b) => a.download.localeCompare(b.download));
  eq(saved, [
    { download: 'café menu.txt', rel: 'noopener', blob: true, attached: true },
    { download: 'notes.txt', rel: 'noopener', blob: true, attached: true },
    { download: 'saved-notes.txt', rel: 'noopener', blob: true, attached: true },
  ]);
  eq(inst.doc.querySelector('[data-brindel-file-preview]'), null, 'no preview for downloads');
  eq(inst.doc.querySelectorAll('a[href^="blob:"]').length, 0, 'the temporary anchor is gone');
  inst.dispose();
});

test('every viewer kind, and the name and kind from the address', async () => {
  const cases = [
    ['43-clip.webm', 'video', 'clip.webm'],
    ['44-voice.wav', 'audio', 'voice.wav'],
    ['47-notes.txt', 'iframe', 'notes.txt'],
    ['folder/', 'iframe', 'file'],
    ['123-', 'iframe', '123-'],
  ];
  for (const [file, selector, name] of cases) {
    window.open(ATT + file + '?token=x');
    const viewer = await mounted(selector);
    eq(titleOf(overlay()).textContent, name, file);
    if (selector === 'video') {
      assert(viewer.controls && viewer.hasAttribute('playsinline'), 'video controls');
    }
    if (selector === 'audio') assert(viewer.controls, 'audio controls');
    if (selector === 'iframe') {
      eq(viewer.title, name);
      eq(viewer.getAttribute('sandbox'), '', 'framed content runs no script');
    }
    closePreview();
  }
});

test('an HTML attachment shown in the frame cannot run script', async () => {
  window.__attachmentRan = false;
  const frameAdded = added(document.body, '#brindel-desktop-file-preview iframe');
  window.open(ATT + '48-page.html');
  const frame = await frameAdded;
  // The document's own scripts would have run by its load event.
  await nextEvent(frame, 'load', 'the attachment loaded in its frame');
  eq(window.__attachmentRan, false);
  closePreview();
});

test('file names reach the page as text, never as markup', async () => {
  window.open(ATT + encodeURIComponent('<img src=x onerror="window.__xss=1">.txt'));
  await mounted('iframe');
  const title = titleOf(overlay());
  eq(title.textContent, '<img src=x onerror="window.__xss=1">.txt');
  eq(title.children.length, 0);
  closePreview();
  eq(window.__xss, undefined);
});

test('a PDF served as octet-stream is shown as a PDF', async () => {
  window.open(ATT + '46-octet.pdf');
  await waitFor(
    () => overlay() && [...overlay().querySelectorAll('span')].some((s) => s.textContent === '1 / 1'),
    'one rendered page',
    10000,
  );
  closePreview();
});

test('the PDF viewer pages and zooms within its bounds', async () => {
  window.open(ATT + '45-report.pdf');
  await waitFor(() => overlay() && overlay().querySelectorAll('canvas').length === 3, 'three pages', 10000);
  const o = overlay();
  const button = (label) => o.querySelector(`button[aria-label='${label}']`);
  const spans = [...o.querySelectorAll('span')];
  const pageLabel = spans.find((s) => s.style.minWidth === '56px');
  const zoomLabel = spans.find((s) => s.style.minWidth === '48px');
  await waitFor(() => pageLabel.textContent === '1 / 3', 'page label');
  eq(zoomLabel.textContent, '100%');
  const header = o.firstChild.firstChild;
  eq(header.lastChild.getAttribute('aria-label'), 'Close preview', 'controls sit before the close button');
  button('Previous page').click();
  eq(pageLabel.textContent, '1 / 3');
  button('Next page').click();
  button('Next page').click();
  eq(pageLabel.textContent, '3 / 3');
  button('Next page').click();
  eq(pageLabel.textContent, '3 / 3');
  button('Zoom in').click();
  eq(zoomLabel.textContent, '100%');
  for (let i = 0; i < 5; i += 1) button('Zoom out').click();
  eq(zoomLabel.textContent, '50%');
  button('Zoom out').click();
  eq(zoomLabel.textContent, '50%');
  eq(o.querySelector('canvas').style.width, Math.ceil(612 * 0.5) + 'px');
  button('Zoom in').click();
  eq(zoomLabel.textContent, '60%');
  eq(o.querySelector('canvas').style.height, Math.ceil(792 * 0.6) + 'px');
  closePreview();
});

test('without a renderer the PDF viewer waits about 5.1 s, then says so; a late renderer is picked up', async () => {
  const slow = await freshInstance();
  slow.win.open(ATT + '45-report.pdf');
  const o = await waitFor(() => slow.doc.querySelector('#brindel-desktop-file-preview button[aria-label="Zoom in"]'), 'controls');
  const host = () => slow.doc.querySelector('#brindel-desktop-file-preview div[style*="gap: 16px"]');
  const spans = [...o.parentElement.querySelectorAll('span')];
  eq(spans.find((s) => s.style.minWidth === '56px').textContent, '–');
  eq(spans.find((s) => s.style.minWidth === '48px').textContent, '100%');
  const started = Date.now();

  const late = await freshInstance();
  late.win.open(ATT + '45-report.pdf');
  // The viewer is up and its first attempt found no renderer.
  await waitFor(() => late.doc.querySelector('#brindel-desktop-file-preview button[aria-label="Zoom in"]'), 'late controls');
  let calls = 0;
  late.win.__BRINDEL_RENDER_PDF__ = (src, hostEl) => {
    calls += 1;
    const canvas = late.doc.createElement('canvas');
    canvas.dataset.cssWidth = '100';
    canvas.dataset.cssHeight = '50';
    hostEl.appendChild(canvas);
    return Promise.resolve();
  };
  await waitFor(() => calls === 1, 'the late renderer', 1000);
  await waitFor(() => host() && host().textContent === "Couldn't open this PDF.", 'the failure text', 7000);
  const waited = Date.now() - started;
  assert(waited > 4500 && waited < 6500, 'waited ' + waited + ' ms');
  eq(calls, 1, 'the late renderer was called once');
  eq(late.doc.querySelector('#brindel-desktop-file-preview canvas').style.width, '100px');
  slow.dispose();
  late.dispose();
});

test('a renderer that fails shows the failure text at once', async () => {
  const inst = await freshInstance({
    before: (win) => {
      win.__BRINDEL_RENDER_PDF__ = () => Promise.reject(new Error('broken'));
    },
  });
  inst.win.open(ATT + '45-report.pdf');
  await waitFor(() => {
    const o = inst.doc.getElementById('brindel-desktop-file-preview');
    return o && o.textContent.includes("Couldn't open this PDF.");
  }, 'failure text', 1500);
  inst.dispose();
});

test('Escape closes the preview and stops at the document; without a preview it passes', async () => {
  const seen = [];
  const onDoc = (e) => seen.push('document:' + e.key);
  const onBody = (e) => seen.push('body:' + e.key);
  document.addEventListener('keydown', onDoc);
  document.body.addEventListener('keydown', onBody, true);
  window.open(ATT + '47-notes.txt');
  const esc = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  document.body.dispatchEvent(esc);
  assert(esc.defaultPrevented, 'Escape prevented');
  eq(overlay(), null);
  eq(seen, []);
  const again = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  document.body.dispatchEvent(again);
  assert(!again.defaultPrevented, 'untouched without a preview');
  eq(seen, ['body:Escape', 'document:Escape']);
  document.removeEventListener('keydown', onDoc);
  document.body.removeEventListener('keydown', onBody, true);
});

test('a click on the margin closes; a click inside the frame does not', async () => {
  window.open(ATT + '47-notes.txt');
  const o = overlay();
  o.firstChild.click();
  assert(overlay(), 'inside click keeps it');
  o.click();
  eq(overlay(), null);
});

test('closing while the content loads leaves no overlay behind', async () => {
  // The preview makes an object URL of the content once it has arrived, and decides right
  // after it whether to show it.
  const made = [];
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    made.push(blob.type);
    return createObjectURL.call(URL, blob);
  };
  try {
    window.open(ATT + '42-photo.png?slow=400');
    closePreview();
    await waitFor(() => made.includes('image/png'), 'the content arrived');
    eq(overlay(), null);
    eq(document.querySelectorAll('img[alt="photo.png"]').length, 0);
  } finally {
    URL.createObjectURL = createObjectURL;
  }
});
