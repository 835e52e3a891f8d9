// url: /app
// The channel-wide mention "@here": the offer, the insertion and the chips.
const input = () => document.querySelector('.workspace-composer .rich-input');
// The editor writes a blank at the end of a line as a no-break space.
const typed = () => input().textContent.replace(/\u00a0/g, ' ');
const popover = () => document.getElementById('brindel-here-fallback-popover');
const pageList = () => document.querySelector('.page-mentions');

function typeText(text, label = 'Message #general') {
  const el = input();
  el.setAttribute('aria-label', label);
  el.focus();
  el.textContent = text;
  if (text) getSelection().collapse(el.firstChild, text.length);
  window.__BRINDEL_SYNC_DOM__();
}

function key(type, name) {
  const event = new KeyboardEvent(type, { key: name, bubbles: true, cancelable: true });
  input().dispatchEvent(event);
  return event;
}

function closePageList() {
  if (pageList()) pageList().remove();
}

test('typing "@he" offers @here 6 px above the mention button, and the popover stays while typing', async () => {
  closePageList();
  typeText('hello @he');
  const pop = popover();
  assert(pop, 'fallback popover');
  const button = document.querySelector(".workspace-composer button[aria-label='Mention a member']").getBoundingClientRect();
  eq(pop.style.left, Math.max(8, button.left) + 'px');
  eq(pop.style.bottom, window.innerHeight - button.top + 6 + 'px');
  eq(pop.className, 'workspace-theme fixed z-50 w-64 overflow-hidden rounded-md border bg-popover p-1 text-popover-foreground shadow-lg');
  const option = pop.querySelector("ul[role='listbox'][aria-label='Mention a member'] > li[role='option']");
  eq([option.getAttribute('aria-selected'), option.getAttribute('data-here-mention')], ['true', 'true']);
  eq(option.querySelector('button').textContent, '@@hereNotify everyone in channel');
  typeText('hello @her');
  eq(popover(), pop, 'the same popover is reused');
  typeText('hello @here');
  eq(popover(), pop);
});

test('moving the caret out of the query withdraws the offer on the next pass, with no DOM change', async () => {
  closePageList();
  typeText('hello @he');
  assert(popover(), 'shown');
  window.__BRINDEL_SYNC_DOM__();
  getSelection().collapse(input().firstChild, 3);
  window.__BRINDEL_SYNC_DOM__();
  eq(popover(), null);
  getSelection().collapse(input().firstChild, 9);
  window.__BRINDEL_SYNC_DOM__();
  assert(popover(), 'back when the caret returns');
  typeText('');
});

test('no offer outside a channel composer, after a letter, or for long or foreign queries', async () => {
  typeText('hello @he', 'Message Alice');
  eq(popover(), null);
  typeText('hello @he', 'Reply in thread');
  assert(popover(), 'thread replies count');
  for (const text of ['mail a@he', 'hello @' + 'a'.repeat(31), 'hello @x', 'hello @he re', 'plain']) {
    typeText(text);
    eq(popover(), null, text);
  }
});

test('an open page list gets the here option first, keeps it while it matches, and loses it otherwise', async () => {
  closePageList();
  document.querySelector(".workspace-composer button[aria-label='Mention a member']").click();
  typeText('hi @er');
  eq(popover(), null, 'no fallback while the page list is open');
  const first = pageList().firstElementChild;
  eq([first.getAttribute('data-here-mention'), first.getAttribute('aria-selected')], ['true', 'false']);
  typeText('hi @ere');
  eq(pageList().querySelectorAll('[data-here-mention]').length, 1, 'not added twice');
  typeText('a@he'); // no query: offered
  eq(pageList().querySelectorAll('[data-here-mention]').length, 1);
  typeText('hi @x');
  eq(pageList().querySelectorAll('[data-here-mention]').length, 0, 'removed for a foreign query');
  const own = document.createElement('li');
  own.textContent = '@HERE (the app offers it)';
  pageList().appendChild(own);
  typeText('hi @he');
  eq(pageList().querySelectorAll('[data-here-mention]').length, 0, 'the app offers it itself');
  closePageList();
});

test('Enter on the popover inserts "@here " and does not send; the popover does not come back', async () => {
  await fetch('/control/reset', { method: 'POST' });
  typeText('hello @he');
  assert(popover(), 'shown');
  const enter = key('keydown', 'Enter');
  assert(enter.defaultPrevented, 'Enter taken over');
  eq(typed(), 'hello @here ');
  eq(popover(), null);
  key('keyup', 'Enter');
  eq(popover(), null, 'not back after the next pass');
  const recorded = await (await fetch('/control/recorded')).json();
  eq(recorded.length, 0, 'no message was sent');
  input().textContent = '';
});

test('Escape dismisses the popover until the query changes', async () => {
  typeText('hello @h');
  assert(popover(), 'shown');
  const esc = key('keydown', 'Escape');
  eq(esc.defaultPrevented, false, 'the page sees Escape too');
  eq(popover(), null);
  key('keyup', 'Escape');
  window.__BRINDEL_SYNC_DOM__();
  eq(popover(), null, 'stays dismissed');
  typeText('hello @he');
  assert(popover(), 'back for a new query');
  typeText('');
});

test('mousedown on the page list option inserts the mention', async () => {
  document.querySelector(".workspace-composer button[aria-label='Mention a member']").click();
  typeText('ping @h');
  const button = pageList().querySelector('[data-here-mention] button');
  const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
  button.dispatchEvent(down);
  assert(down.defaultPrevented, 'the editor keeps its selection');
  eq(typed(), 'ping @here ');
  closePageList();
  input().textContent = '';
});

test('chips: standalone @here in any case, never inside other elements, never twice', async () => {
  const log = document.querySelector('.workspace-message-log');
  const add = (html) => {
    const item = document.createElement('div');
    item.className = 'workspace-message';
    item.innerHTML = '<div class="prose-message"><p>' + html + '</p></div>';
    log.appendChild(item);
    return item.querySelector('p');
  };
  const a = add('Heads up @HERE: lunch');
  const b = add('mail@here.example is not a mention');
  const c = add('<b>@here</b> in bold');
  const d = add('two: @here and @Here!');
  const e = add('@here, then x@here');
  const chips = (p) => [...p.querySelectorAll(':scope > .mention-chip')].map((s) => s.textContent);
  // One pass of the loop sees all five paragraphs, added in one go.
  await waitFor(() => chips(a).length > 0, 'the loop decorating the new messages');
  eq(chips(a), ['@HERE']);
  eq(a.textContent, 'Heads up @HERE: lunch');
  eq(chips(b), []);
  eq(chips(c), []);
  eq(chips(d), ['@here', '@Here']);
  eq(chips(e), ['@here', '@here'], 'every occurrence in a matching node is split out');
  window.__BRINDEL_SYNC_DOM__();
  eq(d.querySelectorAll('.mention-chip').length, 2, 'not decorated twice');
  const demo = [...document.querySelectorAll('.workspace-message p')].find((p) => p.textContent.includes('heads up @here:'));
  assert(demo && demo.querySelector('.mention-chip'), 'the page\'s own message got its chip');
});
