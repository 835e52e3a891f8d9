// url: /app
// The web notification shim, the title-command sender and the focus bridge.
const PREFIX = '__BRINDEL_NOTIFY__:';
const command = (title, body = '', tag = '') => PREFIX + JSON.stringify({ title, body, tag });

test('a notification becomes a notify command, and the page title comes back 60 ms later', async () => {
  const inst = await freshInstance();
  inst.doc.title = 'Page';
  const rec = recordTitles(inst.doc);
  const sentAt = performance.now();
  const n = new inst.win.Notification('Hi');
  eq([n.title, n.body, n.tag, n.onclick, n.onclose, n.onerror, n.onshow], ['Hi', '', '', null, null, null, null]);
  eq(inst.doc.title, command('Hi'));
  await waitFor(() => inst.doc.title === 'Page', 'the page title back');
  const restoredAt = rec.times[rec.titles.indexOf('Page')];
  assert(restoredAt - sentAt >= 50, 'restored ' + (restoredAt - sentAt).toFixed(1) + ' ms after the command');

  // A second command within 60 ms restarts the wait: the title comes back 60 ms after the last.
  new inst.win.Notification(5, { body: 7, tag: null });
  await Promise.resolve(); // the title observer's callback, queued by the change, runs first
  eq(rec.titles[2], command('5'));
  const lastAt = performance.now();
  new inst.win.Notification(null, { body: 'b', tag: 't', icon: 'x.png', data: { a: 1 } });
  await waitFor(() => rec.titles.length === 5, 'the page title back again');
  rec.stop();
  eq(rec.titles, [command('Hi'), 'Page', command('5'), command('', 'b', 't'), 'Page']);
  assert(rec.times[4] - lastAt >= 50, 'restored ' + (rec.times[4] - lastAt).toFixed(1) + ' ms after the last command');
  inst.dispose();
});

test('the page setting its own title during a command keeps it, and it becomes the one restored next', async () => {
  const inst = await freshInstance();
  new inst.win.Notification('A');
  inst.doc.title = 'Mine';
  await timersPassed(60, inst.win); // the restore of A has run
  eq(inst.doc.title, 'Mine');
  new inst.win.Notification('B');
  eq(inst.doc.title, command('B'));
  await waitFor(() => inst.doc.title === 'Mine', 'the page title back');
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
  eq(inst.doc.title, '__BRINDEL_NOTIFY_PERMISSION__');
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
