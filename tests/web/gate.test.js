// url: http://localhost:@PORT@/app
// A page of another origin: the globals, the attachment script and the link listener
// are there; nothing of the gated scope is.
test('the globals are defined, with the app origin, not this page origin', async () => {
  eq(window.__BRINDEL_DESKTOP__, true);
  eq(window.__BRINDEL_DESKTOP_VERSION__, settings.version);
  eq(window.__BRINDEL_APP_ORIGIN__, settings.appOrigin);
  assert(settings.appOrigin !== window.location.origin, 'another origin');
});

test('nothing of the gated scope exists', async () => {
  eq(typeof window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__, 'undefined');
  eq(typeof window.__BRINDEL_SYNC_DOM__, 'undefined');
  eq(Object.getOwnPropertyDescriptor(document, 'hidden'), undefined);
  eq(Object.getOwnPropertyDescriptor(document, 'visibilityState'), undefined);
  assert(String(window.Notification).includes('[native code]'), 'the engine Notification');
  const script = 'window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__?.("t");';
  eval(script);
});

test('the attachment preview and the link listener still work here; the app origin is external', async () => {
  eq(window.open('/storage/v1/object/sign/files/attachments/47-notes.txt'), null);
  assert(document.getElementById('brindel-desktop-file-preview'), 'preview');
  document.querySelector("#brindel-desktop-file-preview button[aria-label='Close preview']").click();
  const opened = [];
  const inst = await freshInstance({
    before: (win) => {
      win.open = (...args) => opened.push(args.map(String));
    },
  });
  const a = inst.doc.createElement('a');
  a.href = settings.appOrigin + '/app';
  inst.doc.body.appendChild(a);
  inst.doc.addEventListener('click', (e) => e.preventDefault(), { once: true });
  a.dispatchEvent(new inst.win.MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }));
  eq(opened, [[settings.appOrigin + '/app', '_blank', 'noopener']]);
  eq(typeof inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__, 'undefined');
  inst.dispose();
});
