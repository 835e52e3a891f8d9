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

test('titles the page writes while commands are held go ahead of the waiting ones, and the latest comes back', async () => {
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
  await waitFor(() => rec.titles.length === 3, 'the page title after the queue');
  rec.stop();
  eq(rec.titles, ['(4) Chat', command('B'), '(4) Chat']);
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

// Makes every reading of `win`'s clock a minute later than the one before, so that each
// notification finds the ones before it long gone and none is held back as part of a
// burst. Returns what puts the real clock back.
function spaceNotifications(win) {
  const realNow = win.performance.now;
  let shift = 0;
  win.performance.now = function () {
    shift += 60000;
    return realNow.call(this) + shift;
  };
  return () => delete win.performance.now;
}

test('a long notification is shortened on a code point boundary to fit a 1000-unit title', async () => {
  const inst = await freshInstance({ before: spaceNotifications });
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
  const realClock = spaceNotifications(window);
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
  // The page's title goes ahead of the three commands still waiting, and comes back after them.
  const reported = [];
  await waitFor(async () => {
    reported.push(...(await reportedTitles()));
    return reported.length >= 6;
  }, 'the titles of the queue');
  await timersPassed(100);
  reported.push(...(await reportedTitles()));
  eq(reported.length, 6, JSON.stringify(reported));
  eq([0, 2, 3, 4].map((i) => payloadOf(reported[i]).title), ['1', '2', '3', '3']);
  eq([reported[1], reported[5]], ['(4) Chat', '(4) Chat']);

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
  realClock();
});

// The shim on a clock that moves only when the test says: performance.now and the timers
// of the instance follow it, and each title the document shows is recorded with its time.
async function onManualClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const shown = [];
  const inst = await freshInstance({
    before(win) {
      win.performance.now = () => now;
      win.setTimeout = (fn, delay = 0) => {
        timers.set(nextId, { at: now + Math.max(0, Number(delay) || 0), fn });
        return nextId++;
      };
      win.clearTimeout = (id) => timers.delete(id);
      // The update check never hears back, so no update notice comes in between.
      win.fetch = () => new Promise(() => {});
      const title = Object.getOwnPropertyDescriptor(win.Document.prototype, 'title');
      Object.defineProperty(win.Document.prototype, 'title', {
        configurable: true,
        get: title.get,
        set(value) {
          title.set.call(this, value);
          shown.push([now, String(value)]);
        },
      });
    },
  });
  // Runs every timer due up to `time`, in order (the earlier started first among equals).
  const runUntil = (time) => {
    for (;;) {
      let due = null;
      for (const [id, timer] of timers) if (timer.at <= time && (!due || timer.at < due[1].at)) due = [id, timer];
      if (!due) break;
      timers.delete(due[0]);
      now = due[1].at;
      due[1].fn();
    }
    now = time;
  };
  return { inst, shown, runUntil };
}

test('a burst of notifications: five in five seconds are shown, the rest told in one summary', async () => {
  const more = (n) => n + ' more messages #brindel-more-messages';
  const every = (step, from, count, name = (i) => 'n' + i) =>
    Array.from({ length: count }, (_, i) => [from + i * step, 'notify', name(i)]);
  // Steps at a time run after the timers due then; a row lists what the title showed.
  const rows = [
    {
      what: 'eight at once: five, then a summary of three when the first is five seconds old, then nothing',
      steps: every(0, 0, 8),
      shown: [[0, 'n0'], [60, 'n1'], [120, 'n2'], [180, 'n3'], [240, 'n4'], [5000, more(3)]],
    },
    {
      what: 'one a second for seven seconds: every one shown',
      steps: every(1000, 0, 7),
      shown: [[0, 'n0'], [1000, 'n1'], [2000, 'n2'], [3000, 'n3'], [4000, 'n4'], [5000, 'n5'], [6000, 'n6']],
    },
    {
      what: 'one too many is shown itself, late, when its slot frees',
      steps: [...every(1000, 0, 5), [4500, 'notify', 'late']],
      shown: [[0, 'n0'], [1000, 'n1'], [2000, 'n2'], [3000, 'n3'], [4000, 'n4'], [5000, 'late']],
    },
    {
      what: 'two a second for twelve seconds: one summary a window with the running count, then one by one again',
      steps: [...every(500, 0, 24), [21000, 'notify', 'after']],
      shown: [[0, 'n0'], [500, 'n1'], [1000, 'n2'], [1500, 'n3'], [2000, 'n4'],
        [5000, more(5)], [10000, more(15)], [15000, more(19)], [21000, 'after']],
    },
    {
      what: 'the update notice is neither held back nor counted',
      steps: [...every(0, 0, 5), [100, 'update', '9.0.0'], [200, 'notify', 'x'], [5100, 'notify', 'y']],
      shown: [[0, 'n0'], [60, 'n1'], [120, 'n2'], [180, 'n3'], [240, 'n4'], [300, 'Brindel v9 #desktop-update-9.0.0'],
        [5000, 'x'], [10000, 'y']],
    },
    {
      what: 'the page title goes ahead of the waiting commands, and comes back after them',
      steps: [...every(0, 0, 5), [0, 'title', '(7) Chat']],
      shown: [[0, 'n0'], [60, '=(7) Chat'], [120, 'n1'], [180, 'n2'], [240, 'n3'], [300, 'n4'], [360, '=(7) Chat']],
      titles: true,
    },
    {
      what: 'a page that changes its title at every hold still lets the commands through, every other hold',
      steps: [...every(0, 0, 3), ...[0, 60, 120, 180, 240].map((time, i) => [time, 'title', '(' + (i + 1) + ') Chat'])],
      shown: [[0, 'n0'], [60, '=(1) Chat'], [120, 'n1'], [180, '=(3) Chat'], [240, 'n2'], [300, '=(5) Chat']],
      titles: true,
    },
  ];
  for (const row of rows) {
    const { inst, shown, runUntil } = await onManualClock();
    inst.doc.title = 'Page';
    shown.length = 0;
    for (const [time, kind, text] of row.steps) {
      runUntil(time);
      if (kind === 'notify') new inst.win.Notification(text);
      else if (kind === 'update') new inst.win.Notification('Brindel v9', { tag: 'desktop-update-' + text });
      else inst.doc.title = text;
    }
    runUntil(60000);
    const seen = shown
      .map(([time, title]) => {
        if (!title.startsWith(PREFIX)) return row.titles && title !== 'Page' ? [time, '=' + title] : null;
        const { title: text, tag } = payloadOf(title);
        return [time, tag ? text + ' #' + tag : text];
      })
      .filter(Boolean);
    eq(seen, row.shown, row.what);
    inst.dispose();
  }
});

test('a click on the summary of a burst reaches no notification', async () => {
  const { inst, runUntil } = await onManualClock();
  const clicked = [];
  for (let i = 0; i < 7; i += 1) {
    new inst.win.Notification('n' + i, { tag: 't' + i }).addEventListener('click', () => clicked.push(i));
  }
  runUntil(5000);
  eq(payloadOf(shownTitle(inst.doc)).tag, 'brindel-more-messages');
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('brindel-more-messages');
  eq(clicked, []);
  // Those held back are the page's objects all the same: a click under a tag finds its own.
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('t6');
  eq(clicked, [6]);
  inst.dispose();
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
