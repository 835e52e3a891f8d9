// url: /app
// The web notification shim, the title-command sender and the focus bridge.
const PREFIX = '__BRINDEL_NOTIFY__:';
const command = (title, body = '', tag = '') => PREFIX + JSON.stringify({ title, body, tag });

const payloadOf = (title) => JSON.parse(title.slice(PREFIX.length));
const isUpdateNotice = (title) => title.startsWith(PREFIX) && payloadOf(title).tag.startsWith('desktop-update-');

test('a notification becomes a notify command, held 60 ms, and then the page title comes back', async () => {
  const inst = await freshInstance();
  inst.doc.title = 'Page';
  const rec = recordTitles(inst.doc);
  const sentAt = performance.now();
  const n = new inst.win.Notification('Hi');
  eq([n.title, n.body, n.tag, n.onclick, n.onclose, n.onerror, n.onshow], ['Hi', '', '', null, null, null, null]);
  eq(shownTitle(inst.doc), command('Hi'));
  eq(inst.doc.title, 'Page', 'the page reads its own title meanwhile');
  await waitFor(() => shownTitle(inst.doc) === 'Page', 'the page title back');
  const restoredAt = rec.times[rec.titles.indexOf('Page')];
  assert(restoredAt - sentAt >= 50, 'restored ' + (restoredAt - sentAt).toFixed(1) + ' ms after the command');

  // Commands sent while one is held wait their turn; each is held in its own right, and
  // the page title comes back 60 ms after the last one was shown.
  new inst.win.Notification(5, { body: 7, tag: null });
  new inst.win.Notification(null, { body: 'b', tag: 't', icon: 'x.png', data: { a: 1 } });
  await waitFor(() => rec.titles.length === 5, 'the page title back again');
  rec.stop();
  eq(rec.titles, [command('Hi'), 'Page', command('5'), command('', 'b', 't'), 'Page']);
  assert(rec.times[3] - rec.times[2] >= 50, 'the second held ' + (rec.times[3] - rec.times[2]).toFixed(1) + ' ms');
  assert(rec.times[4] - rec.times[3] >= 50, 'the third held ' + (rec.times[4] - rec.times[3]).toFixed(1) + ' ms');
  inst.dispose();
});

test('titles the page writes while commands are held wait, and the latest comes back', async () => {
  const inst = await freshInstance();
  inst.doc.title = 'Before';
  new inst.win.Notification('A');
  inst.doc.title = '(2) Chat';
  inst.doc.title = '  (3)   Chat ';
  eq(inst.doc.title, '(3) Chat', 'read back as the engine would');
  eq(shownTitle(inst.doc), command('A'));
  new inst.win.Notification('B');
  // An edit of the <title> element itself is caught too, before the task ends.
  inst.doc.querySelector('title').textContent = '(4) Chat';
  await Promise.resolve();
  eq(shownTitle(inst.doc), command('A'), 'the command is back before the task ends');
  const rec = recordTitles(inst.doc);
  await waitFor(() => shownTitle(inst.doc) === '(4) Chat', 'the page title after the queue');
  rec.stop();
  eq(rec.titles, [command('B'), '(4) Chat']);
  eq(inst.doc.title, '(4) Chat');
  // Idle again: the page's writes go straight to the title.
  inst.doc.title = '(5) Chat';
  eq(shownTitle(inst.doc), '(5) Chat');
  inst.dispose();
});

test('the same notification twice in a row is two title changes, read as the same payload', async () => {
  const inst = await freshInstance();
  inst.doc.title = 'Page';
  const rec = recordTitles(inst.doc);
  for (let i = 0; i < 3; i += 1) new inst.win.Notification('Same', { body: 'x', tag: 'same' });
  await waitFor(() => rec.titles[rec.titles.length - 1] === 'Page', 'the page title back');
  rec.stop();
  eq(rec.titles.length, 4, JSON.stringify(rec.titles));
  eq(rec.titles.slice(0, 3).map(payloadOf), Array(3).fill({ title: 'Same', body: 'x', tag: 'same' }));
  assert(rec.titles[0] !== rec.titles[1] && rec.titles[1] !== rec.titles[2], 'each one changes the title');
  inst.dispose();
});

test('a long notification is shortened on a code point boundary to fit a 1000-unit title', async () => {
  const inst = await freshInstance();
  // Each one once the one before has left the title.
  const shownAfter = async (make) => {
    await waitFor(() => !shownTitle(inst.doc).startsWith(PREFIX), 'an empty queue');
    make();
    return shownTitle(inst.doc);
  };
  const cases = [
    // [what, title, body, tag, the field expected to be cut]
    ['a 100 KB body', 'T', 'word '.repeat(20000), 'tag-1', 'body'],
    ['a body of emoji', 'T', '\u{1F600}'.repeat(3000), '', 'body'],
    ['a body of accented letters', 'T', '\u00e9'.repeat(3000), '', 'body'],
    ['a body that escapes to six units a character', 'T', '\u0001'.repeat(3000), '', 'body'],
    ['a body of quotes', 'T', '"\\'.repeat(1000), '', 'body'],
    ['a body of blanks', 'T', 'x' + ' '.repeat(3000), '', 'body'],
    ['an emoji right at the cut', 'T', 'a'.repeat(940) + '\u{1F600}'.repeat(100), '', 'body'],
    ['a long title and body', '\u{1F600}'.repeat(2000), 'b'.repeat(5000), 't', 'title'],
    ['a long title, short body', 't'.repeat(5000), 'short', 't', 'title'],
  ];
  for (const [what, title, body, tag, cut] of cases) {
    const shown = await shownAfter(() => new inst.win.Notification(title, { body, tag }));
    assert(shown.length <= 1000, what + ': ' + shown.length + ' units');
    const payload = payloadOf(shown);
    const sent = { title, body, tag };
    eq(payload.tag, tag, what + ': the tag is kept');
    for (const field of ['title', 'body']) {
      const text = payload[field];
      assert(!/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(text), what + ': a lone surrogate in the ' + field);
      if (field === cut || (field === 'body' && sent.body.length > 500)) {
        assert(text.endsWith('\u2026'), what + ': the ' + field + ' ends with an ellipsis');
        const kept = text.slice(0, -1);
        assert(kept.length > 0 || field === 'body', what + ': something of the ' + field + ' is kept');
        eq(sent[field].startsWith(kept), true, what + ': the ' + field + ' starts with the original');
      } else {
        eq(text, sent[field], what + ': the ' + field + ' is whole');
      }
    }
    // The shortening takes all the room there is: one more character would not fit.
    if (sent.body.length > 500) assert(shown.length >= 1000 - 1 - 6, what + ': only ' + shown.length + ' units used');
    if (cut === 'title') assert(payload.title.length >= 200, what + ': a title of ' + payload.title.length + ' units');
  }
  // A short notification is sent as it is; the object keeps its full texts.
  const long = new inst.win.Notification('x', { body: 'y'.repeat(2000) });
  eq(long.body.length, 2000);
  eq(await shownAfter(() => new inst.win.Notification('Hi', { body: '\u{1F600}' })), command('Hi', '\u{1F600}'));
  inst.dispose();
});

// The engine itself, in the main frame: what the shell's title handler gets to see.
let updateNoticeSeen = false;
async function quietMainTitle() {
  // The update check posts one notice a few seconds after the page loaded; let it pass.
  if (!updateNoticeSeen) {
    const seen = [];
    await waitFor(async () => {
      seen.push(...(await reportedTitles()));
      return seen.some(isUpdateNotice);
    }, 'the update notice', 8000);
    updateNoticeSeen = true;
  }
  await waitFor(() => !shownTitle().startsWith(PREFIX), 'the page title back');
  await timersPassed(100);
  await reportedTitles();
}
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

test('the engine reports the last title of each task, and only that', async () => {
  await quietMainTitle();
  const setTitle = (t) => Object.getOwnPropertyDescriptor(Document.prototype, 'title').set.call(document, t);
  const settle = async (last) => {
    await waitFor(() => shownTitle() === last, last);
    await timersPassed(100);
    return reportedTitles();
  };
  setTitle('one-a');
  setTitle('one-b');
  await Promise.resolve();
  setTitle('one-c');
  eq(await settle('one-c'), ['one-c'], 'one task, its microtasks included');
  setTitle('two-a');
  await nextTask();
  setTitle('two-b');
  await nextTask();
  setTitle('two-c');
  eq(await settle('two-c'), ['two-a', 'two-b', 'two-c'], 'one task each');
  // At most 1000 UTF-16 code units, cut even inside a surrogate pair.
  setTitle('\u00e9'.repeat(1500));
  eq((await settle('\u00e9'.repeat(1500))).map((t) => t.length), [1000]);
  setTitle('a'.repeat(999) + '\u{1F600}');
  eq(await settle('a'.repeat(999) + '\u{1F600}'), ['a'.repeat(999) + '\ufffd']);
});

test('through the engine: a notification with the page\'s own title in one task, then the badge title', async () => {
  await quietMainTitle();
  document.title = 'Chat';
  await timersPassed(0);
  await reportedTitles();
  new Notification('A');
  document.title = '(3) Chat';
  await waitFor(() => shownTitle() === '(3) Chat', 'the page title');
  await timersPassed(100);
  eq(await reportedTitles(), [command('A'), '(3) Chat']);

  new Notification('1');
  new Notification('2', { tag: 'x' });
  new Notification('3');
  new Notification('3');
  document.title = '(4) Chat';
  await waitFor(() => shownTitle() === '(4) Chat', 'the page title again');
  await timersPassed(100);
  const reported = await reportedTitles();
  eq(reported.length, 5, JSON.stringify(reported));
  eq(reported.slice(0, 4).map((t) => payloadOf(t).title), ['1', '2', '3', '3']);
  eq(reported[4], '(4) Chat');

  // Runs of blanks come through as they are, though the engine collapses them in titles.
  new Notification('  two  blanks,   three ', { body: 'code:\n    indented  ' });
  await waitFor(() => !shownTitle().startsWith(PREFIX), 'the page title after the spaced one');
  await timersPassed(100);
  const [spaced] = await reportedTitles();
  eq(payloadOf(spaced), { title: '  two  blanks,   three ', body: 'code:\n    indented  ', tag: '' });

  new Notification('L', { body: '\u00e9\u{1F600}'.repeat(40000) });
  await waitFor(() => !shownTitle().startsWith(PREFIX), 'the page title after the long one');
  await timersPassed(100);
  const [long, back] = await reportedTitles();
  eq(payloadOf(long).body.slice(0, 30), '\u00e9\u{1F600}'.repeat(10));
  eq(back, '(4) Chat');
});

test('a page without a title gets "Brindel" back', async () => {
  const inst = await freshInstance();
  eq(inst.doc.title, '');
  new inst.win.Notification('x');
  await waitFor(() => inst.doc.title === 'Brindel', '"Brindel"');
  inst.dispose();
});

test('requestPermission sends the permission command and answers "granted" before its promise', async () => {
  const inst = await freshInstance();
  const order = [];
  const promise = inst.win.Notification.requestPermission((answer) => order.push('callback:' + answer));
  eq(shownTitle(inst.doc), '__BRINDEL_NOTIFY_PERMISSION__');
  promise.then((answer) => order.push('promise:' + answer));
  eq(order, ['callback:granted']);
  await promise;
  eq(order, ['callback:granted', 'promise:granted']);
  eq(inst.win.Notification.permission, 'granted');
  inst.win.Notification.permission = 'denied';
  eq(inst.win.Notification.permission, 'granted', 'read-only');
  inst.dispose();
});

test('a click reaches the notification under its tag, then the last one, then nobody', async () => {
  const inst = await freshInstance();
  const clicked = [];
  const make = (title, tag) => {
    const n = new inst.win.Notification(title, { tag });
    n.onclick = function (event) {
      clicked.push('onclick:' + this.title + ':' + event.type);
    };
    n.addEventListener('click', () => clicked.push('event:' + title));
    return n;
  };
  const a = make('A', 't');
  make('B', 'u');
  const c = make('C', 't'); // replaces A under "t", keeps its place
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('t');
  eq(clicked, ['onclick:C:click', 'event:C']);
  clicked.length = 0;
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('brindel-notification');
  eq(clicked, ['onclick:B:click', 'event:B'], 'unknown tag goes to the last in insertion order');
  clicked.length = 0;
  a.close();
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('t');
  eq(clicked, ['onclick:C:click', 'event:C'], 'closing a replaced object leaves the entry');
  clicked.length = 0;
  const closes = [];
  c.onclose = (e) => closes.push('onclose:' + e.type);
  c.addEventListener('close', () => closes.push('event'));
  c.close();
  eq(closes, ['onclose:close', 'event']);
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('t');
  eq(clicked, ['onclick:B:click', 'event:B']);
  inst.dispose();

  const empty = await freshInstance();
  empty.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('brindel-notification');
  empty.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('');
  new empty.win.Notification('untagged');
  empty.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('brindel-notification');
  empty.dispose();
});

test('an onclick that throws stops the rest of the click', async () => {
  const inst = await freshInstance();
  const n = new inst.win.Notification('x', { tag: 'boom' });
  let dispatched = false;
  n.onclick = () => {
    throw new Error('page error');
  };
  n.addEventListener('click', () => (dispatched = true));
  let thrown = false;
  try {
    inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('boom');
  } catch (_) {
    thrown = true;
  }
  assert(thrown && !dispatched, 'propagated, no event');
  inst.dispose();
});

test('an update notice click opens the guide with the version and reaches no notification', async () => {
  const inst = await freshInstance();
  const guide = [];
  inst.win.__BRINDEL_OPEN_UPDATE_GUIDE__ = (v) => guide.push(v);
  let clicked = false;
  const n = new inst.win.Notification('x', { tag: 'desktop-update-1.2.3' });
  n.addEventListener('click', () => (clicked = true));
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-1.2.3');
  eq(guide, ['1.2.3']);
  eq(clicked, false);
  inst.dispose();
});

test('the page sees the shim in place of the engine notification', async () => {
  eq(location.origin, settings.appOrigin, 'a page of the app origin');
  eq(window.Notification.permission, 'granted');
  assert(!String(window.Notification).includes('[native code]'), 'replaced');
});

test('an unfocused window reads as hidden, with one visibilitychange per change', async () => {
  const events = [];
  const listener = () => events.push(document.visibilityState + ':' + document.hidden);
  document.addEventListener('visibilitychange', listener);
  try {
    await moveFocus('focus');
    await waitFor(() => !document.hidden, 'visible with focus');
    events.length = 0;
    eq([document.hidden, document.visibilityState], [false, 'visible']);
    // Repeated focus events of one state change nothing more.
    window.dispatchEvent(new Event('focus'));
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('blur'));
    eq([document.hidden, document.visibilityState], [true, 'hidden']);
    window.dispatchEvent(new Event('focus'));
    window.dispatchEvent(new Event('focus'));
    eq(events, ['hidden:true', 'visible:false']);
    // The real window: each change is one event, seen before the next change.
    events.length = 0;
    await moveFocus('blur');
    await waitFor(() => document.hidden, 'hidden after blur');
    eq(document.visibilityState, 'hidden');
    await moveFocus('focus');
    await waitFor(() => !document.hidden, 'visible after focus');
    await moveFocus('blur');
    await waitFor(() => document.hidden, 'hidden after the second blur');
    eq(events, ['hidden:true', 'visible:false', 'hidden:true']);
    await moveFocus('focus');
    await waitFor(() => !document.hidden, 'visible again');
    const descriptor = Object.getOwnPropertyDescriptor(document, 'hidden');
    assert(descriptor.configurable && descriptor.enumerable && descriptor.get && !descriptor.set, 'getter only');
  } finally {
    document.removeEventListener('visibilitychange', listener);
  }
});
