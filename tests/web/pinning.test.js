// url: /w/acme/c/6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f?messages=60
// Conversation scroll pinning and the DOM sync loop.
const log = () => document.querySelector('.workspace-message-log');
const distance = (el = log()) => el.scrollHeight - el.scrollTop - el.clientHeight;
const atBottom = () => distance() <= 4;
const imagesLoaded = () => [...log().querySelectorAll('img')].every((img) => img.complete);

// Scrolls the log as the user would (no wheel), and waits until its scroll event has been
// handled. The pinning may move the log back while handling it; the event of that move
// comes in the next frame, before that frame's animation callbacks, and is awaited too, so
// that the next scroll is seen on its own and not merged with it.
async function scrollLogTo(y) {
  const el = log();
  const before = el.scrollTop;
  el.scrollTop = y;
  if (el.scrollTop === before) return;
  await nextEvent(el, 'scroll', 'scroll to ' + y);
  await nextFrame(); // the frame in which the event was dispatched
  await nextFrame(); // the next one, after its scroll events
}

// A user scroll. The first scroll event after a forced scroll that did not move the log
// is taken back by design, so a second one may be needed.
async function userScrollTo(y) {
  for (let i = 0; i < 3 && Math.abs(log().scrollTop - y) > 4; i += 1) await scrollLogTo(y);
}

// Every re-pin that a conversation switch or a late load may have started has run: the
// switch's run one frame, then at most 600 ms later.
async function repinsDone() {
  await nextFrame();
  await timersPassed(600);
  await nextFrame();
}

// An image in the log has loaded, and the layout change it made has been handled.
async function imageSettled(img) {
  await waitFor(() => img.complete, 'image ' + img.src);
  await nextFrame();
  await nextFrame();
}

function addMessage(text, image) {
  const item = document.createElement('div');
  item.className = 'workspace-message';
  const prose = document.createElement('div');
  prose.className = 'prose-message';
  const p = document.createElement('p');
  p.textContent = text;
  prose.appendChild(p);
  item.appendChild(prose);
  if (image) {
    const img = document.createElement('img');
    img.loading = 'lazy';
    img.src = image;
    item.appendChild(img);
  }
  log().appendChild(item);
  return item;
}

// Past every hold (start-up, a switch): a user scroll to the top stays there.
async function pastTheHold() {
  await waitFor(async () => {
    await userScrollTo(0);
    return distance() >= 100;
  }, 'the end of the hold', 5000);
}

test('the loop is published and the log ends at its bottom after late images load', async () => {
  eq(typeof window.__BRINDEL_SYNC_DOM__, 'function');
  await waitFor(imagesLoaded, 'images', 6000);
  await waitFor(atBottom, 'the bottom: ' + distance());
  eq(log().querySelectorAll("img[loading='lazy']").length, 0, 'lazy images made eager');
  eq(log().style.overflowAnchor, 'none');
});

test('a conversation switch by a click re-pins, even when the user had scrolled away', async () => {
  await waitFor(imagesLoaded, 'images', 6000);
  await pastTheHold();
  assert(distance() >= 100, 'scrolled away');
  document.querySelector('a.channel-link[href*="7a2b3c4d"]').click();
  await waitFor(() => location.pathname.includes('7a2b3c4d'), 'route change');
  await waitFor(imagesLoaded, 'images', 6000);
  await waitFor(atBottom, 'the bottom after the switch: ' + distance());
});

test('during the hold a scroll up is undone, unless the wheel went up first', async () => {
  history.pushState({}, '', location.pathname + '?messages=60&switch=1');
  window.__BRINDEL_SYNC_DOM__();
  await nextFrame(); // the switch's first re-pin
  await scrollLogTo(0); // like the keyboard: no wheel event
  await waitFor(atBottom, 'taken back: ' + distance());
  window.dispatchEvent(new WheelEvent('wheel', { deltaY: -120 }));
  await repinsDone();
  await userScrollTo(0);
  assert(distance() >= 100, 'stays where the user put it: ' + distance());
  const img = addMessage('a late image', '/img/late.png?delay=100&h=300').querySelector('img');
  await imageSettled(img);
  await repinsDone();
  assert(distance() >= 100, 'later loads no longer move it: ' + distance());
});

test('a user scroll of less than 100 px keeps it pinned; a fragment change is no switch', async () => {
  await scrollLogTo(log().scrollHeight);
  await scrollLogTo(log().scrollHeight - log().clientHeight - 50);
  const img = addMessage('grows the log', '/img/late.png?delay=50&h=200').querySelector('img');
  await imageSettled(img);
  await waitFor(atBottom, 'followed the growth: ' + distance());
  await pastTheHold();
  assert(distance() >= 100, 'scrolled away');
  location.hash = '#fragment-only';
  window.__BRINDEL_SYNC_DOM__();
  await repinsDone();
  assert(distance() >= 100, 'no re-pin for a fragment: ' + distance());
});

test('a new log element is attached and forced to its bottom by the next pass', async () => {
  const old = log();
  const fresh = old.cloneNode(true);
  old.replaceWith(fresh);
  await waitFor(atBottom, 'new log at bottom: ' + distance());
});

test('a new log switches its lazy images to eager newest first, the ones on screen before the rest', async () => {
  // The messages stay (later tests scroll them); 30 photos follow them, each a message of its own.
  const fresh = log().cloneNode(true);
  for (let i = 0; i < 30; i += 1) {
    const img = document.createElement('img');
    img.loading = 'lazy';
    img.width = 40;
    img.height = 30;
    img.dataset.n = String(i);
    img.src = '/img/late.png?delay=0&h=30&n=' + i;
    const item = document.createElement('div');
    item.className = 'workspace-message';
    item.appendChild(img);
    fresh.appendChild(item);
  }
  const order = [];
  const watch = new MutationObserver((records) => {
    for (const r of records) if (r.target.loading === 'eager') order.push(Number(r.target.dataset.n));
  });
  watch.observe(fresh, { subtree: true, attributes: true, attributeFilter: ['loading'] });
  log().replaceWith(fresh);
  await waitFor(() => order.length === 30, 'all 30 switched, so far ' + order.length);
  watch.disconnect();
  eq(order.join(','), Array.from({ length: 30 }, (_, i) => 29 - i).join(','), 'newest first');
});

test('while a preview is open a pass only corrects the version label', async () => {
  window.open('/storage/v1/object/sign/files/attachments/47-notes.txt');
  const label = document.querySelector('[data-brindel-version]');
  label.textContent = '9.9.9';
  const p = addMessage('ping @here now').querySelector('p');
  // The pass that corrects the label is the one that saw the new message.
  await waitFor(() => label.textContent === versionLabel(), 'the label corrected');
  eq(p.querySelectorAll('.mention-chip').length, 0, 'no chips while the preview is open');
  document.querySelector("#brindel-desktop-file-preview button[aria-label='Close preview']").click();
  await waitFor(() => p.querySelectorAll('.mention-chip').length === 1, 'decorated after closing');
});
