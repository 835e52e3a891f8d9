// url: /w/acme/c/6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f?messages=60
// Conversation scroll pinning and the DOM sync loop.
const log = () => document.querySelector('.workspace-message-log');
const distance = (el = log()) => el.scrollHeight - el.scrollTop - el.clientHeight;
const atBottom = () => distance() <= 4;

// A user scroll. The first scroll event after a forced scroll that did not move the log
// is taken back by design, so a second one may be needed.
async function userScrollTo(y) {
  for (let i = 0; i < 3 && Math.abs(log().scrollTop - y) > 4; i += 1) {
    log().scrollTop = y;
    await sleep(120);
  }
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

test('the loop is published and the log ends at its bottom after late images load', async () => {
  eq(typeof window.__BRINDEL_SYNC_DOM__, 'function');
  await waitFor(() => [...log().querySelectorAll('img')].every((img) => img.complete), 'images', 6000);
  await sleep(200);
  assert(atBottom(), 'distance ' + distance());
  eq(log().querySelectorAll("img[loading='lazy']").length, 0, 'lazy images made eager');
  eq(log().style.overflowAnchor, 'none');
});

test('a conversation switch by a click re-pins, even when the user had scrolled away', async () => {
  await waitFor(() => [...log().querySelectorAll('img')].every((img) => img.complete), 'images', 6000);
  await sleep(1300); // past the start-up hold
  await userScrollTo(0);
  assert(distance() >= 100, 'scrolled away');
  document.querySelector('a.channel-link[href*="7a2b3c4d"]').click();
  await waitFor(() => location.pathname.includes('7a2b3c4d'), 'route change');
  await waitFor(() => [...log().querySelectorAll('img')].every((img) => img.complete), 'images', 6000);
  await sleep(300);
  assert(atBottom(), 'distance ' + distance());
});

test('during the hold a scroll up is undone, unless the wheel went up first', async () => {
  history.pushState({}, '', location.pathname + '?messages=60&switch=1');
  window.__BRINDEL_SYNC_DOM__();
  await sleep(200);
  log().scrollTop = 0; // like the keyboard: no wheel event
  await sleep(150);
  assert(atBottom(), 'taken back: ' + distance());
  window.dispatchEvent(new WheelEvent('wheel', { deltaY: -120 }));
  await sleep(800); // the switch's re-pins have run
  log().scrollTop = 0;
  await sleep(150);
  log().scrollTop = 10; // the first scroll after a forced one may be taken back; this one stays
  await sleep(150);
  assert(distance() >= 100, 'stays where the user put it: ' + distance());
  addMessage('a late image', '/img/late.png?delay=100&h=300');
  await sleep(700);
  assert(distance() >= 100, 'later loads no longer move it: ' + distance());
});

test('a user scroll of less than 100 px keeps it pinned; a fragment change is no switch', async () => {
  log().scrollTop = log().scrollHeight;
  await sleep(150);
  log().scrollTop = log().scrollHeight - log().clientHeight - 50;
  await sleep(150);
  addMessage('grows the log', '/img/late.png?delay=50&h=200');
  await sleep(600);
  assert(atBottom(), 'followed the growth: ' + distance());
  await userScrollTo(0);
  assert(distance() >= 100, 'scrolled away');
  location.hash = '#fragment-only';
  window.__BRINDEL_SYNC_DOM__();
  await sleep(700);
  assert(distance() >= 100, 'no re-pin for a fragment: ' + distance());
});

test('a new log element is attached and forced to its bottom by the next pass', async () => {
  const old = log();
  const fresh = old.cloneNode(true);
  old.replaceWith(fresh);
  await sleep(100);
  assert(atBottom(), 'new log at bottom: ' + distance());
});

test('while a preview is open a pass only corrects the version label', async () => {
  window.open('/storage/v1/object/sign/files/attachments/47-notes.txt');
  const label = document.querySelector('[data-brindel-version]');
  label.textContent = '9.9.9';
  const p = addMessage('ping @here now').querySelector('p');
  await sleep(100);
  eq(label.textContent, 'v0.4.5');
  eq(p.querySelectorAll('.mention-chip').length, 0, 'no chips while the preview is open');
  document.querySelector("#brindel-desktop-file-preview button[aria-label='Close preview']").click();
  await sleep(100);
  eq(p.querySelectorAll('.mention-chip').length, 1, 'decorated after closing');
});
