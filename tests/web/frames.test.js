// The script of every frame: frames of another origin than the top document answer their
// own alert, confirm and prompt at once; the top document and frames of its origin keep
// the engine's dialogs.

// Runs `source` in a new frame made by `make` and resolves to what it posts to this page.
function frameReport(make, what) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timed out waiting for ' + what)), 4000);
    const frame = document.createElement('iframe');
    window.addEventListener('message', function onMessage(event) {
      if (event.source !== frame.contentWindow) return;
      window.removeEventListener('message', onMessage);
      clearTimeout(timer);
      frame.remove();
      resolve(event.data);
    });
    make(frame);
    document.body.append(frame);
  });
}

// What a frame reports: the three answers, whether the engine's own functions are still
// there, what trying to undo the replacement left, and the answers a frame the first one
// makes gets (a sandboxed frame's frames are out of its reach).
const PROBE = `
  const answers = [alert('a'), confirm('c'), prompt('p', 'default')];
  const undo = [delete window.alert];
  window.confirm = () => 'mine';
  try { Object.defineProperty(window, 'prompt', { value: () => 'mine' }); } catch (e) { undo.push(e.name); }
  let fromChild = 'out of reach';
  try {
    const child = document.body.appendChild(document.createElement('iframe')).contentWindow;
    fromChild = [child.alert('child'), child.confirm('child'), Function.prototype.call.call(child.prompt, window, 'c')];
  } catch (e) { /* a unique origin per document */ }
  parent.postMessage({ answers, native: String(alert).includes('[native code]'), undo,
    after: [alert('again'), confirm('again'), prompt('again')], fromChild }, '*');`;

// postMessage turns an undefined alert answer into null; the engine's dialog would block.
const refused = (fromChild) => ({
  answers: [null, false, null],
  native: false,
  undo: [false, 'TypeError'],
  after: [null, false, null],
  fromChild,
});

test('a frame of another origin gets answers at once and no dialog reaches the shell', async () => {
  await reportedDialogs();
  const html = '<body><script>' + PROBE + '</script>';
  const cases = [
    // Allowed modals: the engine itself would show them.
    ['a sandboxed frame (an origin of its own)', (f) => {
      f.sandbox = 'allow-scripts allow-modals';
      f.srcdoc = html;
    }, 'out of reach'],
    ['a data: frame, and the frame it makes', (f) => {
      f.src = 'data:text/html,' + encodeURIComponent(html);
    }, [null, false, null]],
  ];
  for (const [what, make, fromChild] of cases) {
    eq(await frameReport(make, what), refused(fromChild), what);
  }
  eq(await reportedDialogs(), []);
});

test('the top document and a frame of its origin keep the engine dialogs', async () => {
  await reportedDialogs();
  assert(String(window.alert).includes('[native code]'), 'the top document alert');
  const report = await frameReport((f) => {
    f.srcdoc = '<body><script>parent.postMessage({ native: [alert, confirm, prompt].map((f) => ' +
      "String(f).includes('[native code]')), answer: confirm('same origin') }, '*')</script>";
  }, 'a same-origin frame');
  eq(report, { native: [true, true, true], answer: false });
  eq(await reportedDialogs(), ['same origin']);
  alert('top');
  eq(await reportedDialogs(), ['top']);
});

// Every way a page or a frame of its origin reaches the window's close: none closes it, and
// none undoes the replacement. The engine would tear the page down at once (its storage
// goes), so a close that got through would show here.
test('no script of the page or of a frame of its origin closes the window', async () => {
  localStorage.setItem('brindel-close-probe', 'kept');
  const calls = [
    () => window.close(),
    () => self.close(),
    () => Window.prototype.close?.call(window),
    () => Function.prototype.call.call(window.close, window),
  ];
  for (const call of calls) call();
  const undo = [delete window.close];
  try {
    Object.defineProperty(window, 'close', { value: () => 'mine' });
  } catch (e) {
    undo.push(e.name);
  }
  window.close = () => 'mine';
  undo.push(String(window.close).includes('mine'));
  const report = await frameReport((f) => {
    f.srcdoc = '<body><script>top.close(); parent.close(); close.call(top); ' +
      'const child = document.body.appendChild(document.createElement("iframe")).contentWindow; ' +
      'child.close.call(top); parent.postMessage({ closed: top.closed }, "*")</script>';
  }, 'a same-origin frame');
  const fresh = document.body.appendChild(document.createElement('iframe'));
  fresh.contentWindow.close.call(window);
  fresh.remove();
  eq(
    { closed: window.closed, storage: localStorage.getItem('brindel-close-probe'), undo, frame: report },
    { closed: false, storage: 'kept', undo: [false, 'TypeError', false], frame: { closed: false } },
  );
  // A request still goes out: a page the engine tore down gets "Load failed".
  eq((await fetch('/app')).ok, true);
  localStorage.removeItem('brindel-close-probe');
});
