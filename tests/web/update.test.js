// url: /app
// The desktop update check, the fallback update modal and the version label.
const notices = (rec) =>
  rec.titles.filter((t) => t.startsWith('__BRINDEL_NOTIFY__:')).map((t) => JSON.parse(t.slice(19)));

function downloadsStub(page, calls) {
  return (win) => {
    win.fetch = (url, options) => {
      calls.push({ url: String(url), method: options && options.method, credentials: options && options.credentials });
      calls.firstAt = calls.firstAt || Date.now();
      if (page instanceof Error) return Promise.reject(page);
      if (typeof page === 'number') return Promise.resolve(new win.Response('x', { status: page }));
      return Promise.resolve(new win.Response(page, { status: 200 }));
    };
  };
}

test('the check reads the downloads page once, 3 s after start, and raises the right notices', async () => {
  const dmg = (v) => 'Brindel_' + v + '_aarch64.dmg';
  const cases = [
    ['0.4.9', '<a>' + dmg('0.4.10') + '</a>', '0.4.10'],
    ['0.9.9', dmg('1.0.0'), '1.0.0'],
    ['0.4.5', dmg('0.4.5'), null],
    ['0.4.5', dmg('0.4.4'), null],
    ['v0.4.5', dmg('0.4.6'), '0.4.6'],
    ['1.2.3-beta.2', dmg('1.2.4'), '1.2.4'],
    ['V1.2.3', dmg('9.9.9'), null],
    ['1.2', dmg('9.9.9'), null],
    ['0.4.5', 'Now: 0.6.0 beta, stable ' + dmg('0.5.0'), '0.6.0'],
    ['0.4.5', 'Now: 0.6.0beta, stable ' + dmg('0.5.0'), '0.5.0'],
    ['0.4.5', 'Now: v0.6.0 beta, stable ' + dmg('0.5.0'), '0.5.0'],
    ['0.4.5', 'Now: 0.6.0 Beta, stable ' + dmg('0.5.0'), '0.5.0'],
    ['0.4.5', dmg('0.5.0') + ' and then 0.7.0 beta', '0.5.0'],
    ['0.4.5', 'no version here', null],
    ['0.4.5', 500, null],
    ['0.4.5', new Error('offline'), null],
  ];
  const runs = [];
  for (const [current, page, expected] of cases) {
    const calls = [];
    const inst = await freshInstance({
      before: downloadsStub(page, calls),
      afterGlobals: (win) => {
        win.__BRINDEL_DESKTOP_VERSION__ = current;
      },
    });
    runs.push({ current, expected, calls, inst, started: Date.now(), rec: recordTitles(inst.doc) });
  }
  const noVersion = [];
  const silent = await freshInstance({
    before: downloadsStub('x', noVersion),
    afterGlobals: (win) => {
      win.__BRINDEL_DESKTOP_VERSION__ = '  ';
    },
  });
  await sleep(Math.max(0, runs[runs.length - 1].started + 3600 - Date.now()));
  for (const run of runs) {
    assert(run.calls.firstAt - run.started >= 2900, 'read ' + (run.calls.firstAt - run.started) + ' ms after start');
    const got = notices(run.rec);
    const what = run.current + ' -> ' + run.expected;
    eq(run.calls, [{ url: location.origin + '/downloads', method: 'GET', credentials: 'same-origin' }], what);
    if (run.expected === null) {
      eq(got, [], what);
    } else {
      eq(got, [{
        title: 'Brindel v' + run.expected + ' is available',
        body: "You're on desktop v" + run.current.trim() + '. Click to see how to update.',
        tag: 'desktop-update-' + run.expected,
      }], what);
    }
    run.rec.stop();
    run.inst.dispose();
  }
  eq(noVersion, [], 'no request without a desktop version');
  silent.dispose();
});

test('the fallback modal: structure, texts, one at a time, and its buttons', async () => {
  const opened = [];
  const inst = await freshInstance({
    before: (win) => {
      win.open = (...args) => opened.push(args.map(String));
    },
  });
  const { win, doc } = inst;
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-0.5.0');
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-v0.5.0');
  eq(doc.querySelectorAll('#brindel-desktop-update-modal').length, 1);
  const overlay = doc.getElementById('brindel-desktop-update-modal');
  eq(overlay.parentElement, doc.body);
  eq(overlay.className, 'workspace-theme fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4');
  const dialog = overlay.firstChild;
  eq([dialog.getAttribute('role'), dialog.getAttribute('aria-modal'), dialog.getAttribute('aria-label')],
    ['dialog', 'true', 'How to update Brindel']);
  eq(dialog.querySelector('h2').textContent, 'Update Brindel to v0.5.0');
  eq(dialog.querySelector('p').textContent,
    'You are currently running desktop v0.4.5. Follow these steps to install the latest version:');
  const steps = [...dialog.querySelectorAll('ol > li')].map((li) => li.textContent);
  eq(steps, [
    'Download the latest macOS disk image (Brindel_0.5.0_aarch64.dmg).',
    'Quit Brindel (⌘Q), open the downloaded .dmg, and drag Brindel to Applications (choose Replace when prompted).',
    "Reopen Brindel from Applications. If macOS says it can't verify the developer, open System Settings → Privacy & Security and click Open Anyway.",
  ]);
  eq(dialog.querySelector('kbd').className, 'rounded border px-1 py-0.5 font-mono text-xs');
  eq([...dialog.querySelectorAll('button')].map((b) => [b.dataset.action, b.type, b.textContent]),
    [['close', 'button', 'Later'], ['downloads', 'button', 'Downloads page'], ['dmg', 'button', 'Download v0.5.0']]);
  dialog.click();
  assert(doc.getElementById('brindel-desktop-update-modal'), 'a click inside keeps it');
  doc.dispatchEvent(new win.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  assert(doc.getElementById('brindel-desktop-update-modal'), 'Escape does not close it');
  dialog.querySelector('[data-action="dmg"]').click();
  eq(doc.getElementById('brindel-desktop-update-modal'), null);
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-');
  eq(doc.querySelector('h2').textContent, 'Update Brindel to v0.4.5', 'an empty version targets the current one');
  doc.querySelector('[data-action="downloads"]').click();
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-1.0.0');
  doc.querySelector('[data-action="close"]').click();
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-1.0.0');
  doc.getElementById('brindel-desktop-update-modal').click();
  eq(doc.getElementById('brindel-desktop-update-modal'), null, 'backdrop click closes');
  const backend = /window\.__BRINDEL_APP_ORIGIN__ = "([^"]*)"/.exec(scripts.globals);
  assert(backend, 'globals line');
  eq(opened.length, 2);
  assert(/\/storage\/v1\/object\/public\/downloads\/Brindel_0\.5\.0_aarch64\.dmg\?download=Brindel_0\.5\.0_aarch64\.dmg$/.test(opened[0][0]), opened[0][0]);
  eq(opened[0].slice(1), ['_blank', 'noopener']);
  eq(opened[1], [location.origin + '/downloads', '_blank', 'noopener']);
  inst.dispose();

  const bare = await freshInstance({
    afterGlobals: (w) => {
      w.__BRINDEL_DESKTOP_VERSION__ = '';
    },
  });
  bare.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-2.0.0');
  eq(bare.doc.querySelector('p').textContent.startsWith('You are currently running desktop v0.1.0.'), true);
  bare.dispose();
});

test("the notice's own click opens the modal; a guide hook takes its place", async () => {
  const inst = await freshInstance({ before: downloadsStub('Brindel_0.9.0_aarch64.dmg', []) });
  await sleep(3400);
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('');
  eq(inst.doc.querySelector('#brindel-desktop-update-modal h2').textContent, 'Update Brindel to v0.9.0');
  const guide = [];
  inst.win.__BRINDEL_OPEN_UPDATE_GUIDE__ = (v) => guide.push(v);
  inst.doc.getElementById('brindel-desktop-update-modal').remove();
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('brindel-notification');
  eq(guide, ['0.9.0']);
  eq(inst.doc.getElementById('brindel-desktop-update-modal'), null);
  inst.dispose();
});

test('version labels show the desktop version, and only version labels', async () => {
  eq(document.querySelector('[data-brindel-version]').textContent, 'v0.4.5');
  eq(document.querySelector("[role='menu'] .font-mono").textContent, 'v0.4.5');
  const inst = await freshInstance({
    afterGlobals: (w) => {
      w.__BRINDEL_DESKTOP_VERSION__ = ' v0.4.5 ';
    },
  });
  inst.doc.body.innerHTML =
    '<div role="menu"><span>Brindel</span><span class="font-mono" id="a">v2.0.0-rc1</span></div>' +
    '<div role="menu"><span>Version</span><span class="font-mono" id="b">1.0.0</span></div>' +
    '<div role="menu"><span>Brindel</span><span class="font-mono" id="c">abc</span></div>' +
    '<span data-brindel-version id="d"><b>1.9.2</b></span>';
  await sleep(50);
  const text = (id) => inst.doc.getElementById(id).textContent;
  eq([text('a'), text('b'), text('c'), text('d')], ['v0.4.5', '1.0.0', 'abc', 'v0.4.5']);
  inst.dispose();
});
