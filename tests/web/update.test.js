// url: /app
// The desktop update check, the fallback update modal and the version label.
const notices = (rec) =>
  rec.titles.filter((t) => t.startsWith('__BRINDEL_NOTIFY__:')).map((t) => JSON.parse(t.slice(19)));

// The engine fetch of an instance, answering the downloads page with `page` (a text, a
// status or an error). `calls.done` settles once the check has read what it was given.
function downloadsStub(page, calls) {
  return (win) => {
    win.fetch = (url, options) => {
      calls.push({ url: String(url), method: options && options.method, credentials: options && options.credentials });
      calls.firstAt = calls.firstAt || Date.now();
      if (page instanceof Error) {
        calls.done = Promise.resolve();
        return Promise.reject(page);
      }
      const response = new win.Response(typeof page === 'number' ? 'x' : page, { status: typeof page === 'number' ? page : 200 });
      const text = response.text.bind(response);
      calls.done = Promise.resolve();
      response.text = () => (calls.done = text());
      return Promise.resolve(response);
    };
  };
}

// The integration script as a build for `platform` ("linux" or "macos") injects it: the
// build's own text with the other value of its one platform constant.
const PLATFORM_CONSTANT = /const PLATFORM = '(linux|macos)';/g;
function integrationFor(platform) {
  const found = scripts.integration.match(PLATFORM_CONSTANT);
  eq(found && found.length, 1, 'one platform constant in the integration script');
  return scripts.integration.replace(PLATFORM_CONSTANT, "const PLATFORM = '" + platform + "';");
}

// A version newer than the build's.
const newerVersion = () => settings.version.replace(/^(\d+)/, (major) => String(Number(major) + 1));

// The Debian package file of this build for `version` (`arch`: another architecture).
const constant = (name) => scripts.integration.match(new RegExp('const ' + name + " = '([^']*)';"))[1];
const debFile = (version, arch = constant('PACKAGE_ARCH')) => constant('PACKAGE_NAME') + '_' + version + '_' + arch + '.deb';
const dmgFile = (version) => 'Brindel_' + version + '_aarch64.dmg';
const storagePath = (file) => '/storage/v1/object/public/downloads/' + file + '?download=' + file;
const link = (href) => '<a href="' + href + '">get it</a>';

// Opens the update modal for `version` as a click on the notice does, clicks its download
// button, and returns what that opened (`opened` records window.open).
function downloadOffer(inst, version, opened) {
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-' + version);
  const button = inst.doc.querySelector('#brindel-desktop-update-modal :is([data-action="package"], [data-action="dmg"])');
  assert(button, 'a download button for ' + version);
  opened.length = 0;
  button.click();
  return opened;
}

test('a macOS build reads the downloads page once, 3 s after start, and raises the right notices', async () => {
  const dmg = (v) => 'Brindel_' + v + '_aarch64.dmg';
  const cases = [
    ['0.4.9', '<a>' + dmg('0.4.10') + '</a>', '0.4.10'],
    ['0.9.9', dmg('1.0.0'), '1.0.0'],
    ['2.3.4', dmg('2.3.4'), null],
    ['2.3.4', dmg('2.3.3'), null],
    ['v2.3.4', dmg('2.3.5'), '2.3.5'],
    ['1.2.3-beta.2', dmg('1.2.4'), '1.2.4'],
    ['V1.2.3', dmg('9.9.9'), null],
    ['1.2', dmg('9.9.9'), null],
    ['2.3.4', 'Now: 2.5.0 beta, stable ' + dmg('2.4.0'), '2.5.0'],
    ['2.3.4', 'Now: 2.5.0beta, stable ' + dmg('2.4.0'), '2.4.0'],
    ['2.3.4', 'Now: v2.5.0 beta, stable ' + dmg('2.4.0'), '2.4.0'],
    ['2.3.4', 'Now: 2.5.0 Beta, stable ' + dmg('2.4.0'), '2.4.0'],
    ['2.3.4', dmg('2.4.0') + ' and then 2.6.0 beta', '2.4.0'],
    ['2.3.4', 'no version here', null],
    ['2.3.4', 500, null],
    ['2.3.4', new Error('offline'), null],
  ];
  const runs = [];
  for (const [current, page, expected] of cases) {
    const calls = [];
    const inst = await freshInstance({
      integration: integrationFor('macos'),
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
  const silentTimerRan = timersPassed(3000, silent.win);
  await waitFor(() => runs.every((run) => run.calls.done), 'every check', 6000);
  // The check goes on synchronously from what it awaits, so a task later it has ended.
  await Promise.all(runs.map((run) => run.calls.done.catch(() => {})));
  await timersPassed(0);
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
  await silentTimerRan; // its check has run
  eq(noVersion, [], 'no request without a desktop version');
  silent.dispose();
});

test('the fallback modal of a macOS build: structure, texts, one at a time, and its buttons', async () => {
  const opened = [];
  const inst = await freshInstance({
    integration: integrationFor('macos'),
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
    'You are currently running desktop v' + settings.version + '. Follow these steps to install the latest version:');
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
  eq(doc.querySelector('h2').textContent, 'Update Brindel to v' + settings.version, 'an empty version targets the current one');
  doc.querySelector('[data-action="downloads"]').click();
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-1.0.0');
  doc.querySelector('[data-action="close"]').click();
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-1.0.0');
  doc.getElementById('brindel-desktop-update-modal').click();
  eq(doc.getElementById('brindel-desktop-update-modal'), null, 'backdrop click closes');
  eq(opened, [
    [settings.backendOrigin + '/storage/v1/object/public/downloads/Brindel_0.5.0_aarch64.dmg?download=Brindel_0.5.0_aarch64.dmg',
      '_blank', 'noopener'],
    [settings.appOrigin + '/downloads', '_blank', 'noopener'],
  ]);
  inst.dispose();

  const bare = await freshInstance({
    integration: integrationFor('macos'),
    afterGlobals: (w) => {
      w.__BRINDEL_DESKTOP_VERSION__ = '';
    },
  });
  bare.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-2.0.0');
  eq(bare.doc.querySelector('p').textContent.startsWith('You are currently running desktop v0.1.0.'), true);
  bare.dispose();
});

test('a Linux build (this one) tells how to update on Linux and offers the package its page links', async () => {
  eq(scripts.integration.match(/const PLATFORM = '(linux|macos)';/)[1], 'linux', 'the platform this build was made for');
  const file = debFile('0.5.0');
  // The package's file name as the Debian packaging of this build spells it.
  assert(/^brindel-desktop_0\.5\.0_[a-z0-9]+\.deb$/.test(file), 'the package file name: ' + file);
  const opened = [];
  const inst = await freshInstance({
    before: (win) => {
      downloadsStub(link('https://files.example.net/d/' + file), [])(win);
      win.open = (...args) => opened.push(args.map(String));
    },
    afterGlobals: (win) => {
      win.__BRINDEL_DESKTOP_VERSION__ = '0.4.0';
    },
  });
  const { win, doc } = inst;
  const rec = recordTitles(doc);
  await waitFor(() => notices(rec).length === 1, 'the update notice', 6000);
  rec.stop();
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-v0.5.0');
  win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-0.5.0');
  eq(doc.querySelectorAll('#brindel-desktop-update-modal').length, 1);
  const dialog = doc.getElementById('brindel-desktop-update-modal').firstChild;
  eq(dialog.getAttribute('aria-label'), 'How to update Brindel');
  eq(dialog.querySelector('h2').textContent, 'Update Brindel to v0.5.0');
  eq(dialog.querySelector('p').textContent,
    'You are currently running desktop v0.4.0. Follow these steps to install the latest version:');
  const steps = [...dialog.querySelectorAll('ol > li')].map((li) => li.textContent);
  eq(steps, [
    'Download the latest Linux package (' + file + ').',
    "Install it with your system's package tool, for example sudo apt install ./" + file +
      ' in the folder you downloaded it to.',
    'Restart Brindel: quit it (Ctrl+Q) and open it again from your applications.',
  ]);
  const text = dialog.textContent;
  for (const mac of ['⌘', '.dmg', 'macOS', 'Applications']) assert(!text.includes(mac), 'no ' + mac + ' in ' + text);
  eq(dialog.querySelector('kbd').className, 'rounded border px-1 py-0.5 font-mono text-xs');
  eq([...dialog.querySelectorAll('button')].map((b) => [b.dataset.action, b.type, b.textContent]),
    [['close', 'button', 'Later'], ['downloads', 'button', 'Downloads page'], ['package', 'button', 'Download ' + file]]);
  dialog.querySelector('[data-action="package"]').click();
  eq(doc.getElementById('brindel-desktop-update-modal'), null);
  eq(opened, [['https://files.example.net/d/' + file, '_blank', 'noopener']]);
  inst.dispose();

  // A click on a notice left from an earlier load, before this document read the page:
  // no package link is known, so the modal sends the user to the downloads page.
  const early = await freshInstance();
  early.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('desktop-update-0.5.0');
  const modal = early.doc.getElementById('brindel-desktop-update-modal');
  eq(modal.querySelector('ol > li').textContent, 'Download the latest Linux package (' + file + ') from the downloads page.');
  eq([...modal.querySelectorAll('button')].map((b) => b.dataset.action), ['close', 'downloads']);
  early.dispose();
});

test('a Linux build counts a version only when the page links its package; the Download button opens that link',
  async () => {
    const other = constant('PACKAGE_ARCH') === 'arm64' ? 'amd64' : 'arm64';
    const deb = debFile('2.5.0');
    const here = (path) => location.origin + path;
    const cases = [
      // [platform, page, notice for, what the Download button opens]
      ['linux', link(storagePath(dmgFile('9.0.0'))), null, null],
      ['macos', link(storagePath(dmgFile('9.0.0'))), '9.0.0', settings.backendOrigin + storagePath(dmgFile('9.0.0'))],
      ['linux', link(storagePath(dmgFile('2.5.0'))) + link(storagePath(deb)), '2.5.0', here(storagePath(deb))],
      ['macos', link(storagePath(dmgFile('2.5.0'))) + link(storagePath(deb)), '2.5.0',
        settings.backendOrigin + storagePath(dmgFile('2.5.0'))],
      ['linux', link(storagePath(dmgFile('9.0.0'))) + link(storagePath(deb)), '2.5.0', here(storagePath(deb))],
      ['linux', 'Get ' + deb + ' soon', null, null],
      ['linux', link(storagePath(debFile('2.5.0', other))), null, null],
      ['linux', link(debFile('2.4.0')) + link(debFile('2.10.0')) + link(debFile('2.5.0')), '2.10.0',
        here('/' + debFile('2.10.0'))],
      ['linux', link('https://files.example.net/d/' + deb + '?sig=1'), '2.5.0', 'https://files.example.net/d/' + deb + '?sig=1'],
      ['linux', link('http://files.example.net/d/' + deb), null, null],
      ['linux', link('javascript:alert(1)//' + deb), null, null],
      ['linux', link('/get?file=' + deb), null, null],
      ['linux', link(deb + '.asc'), null, null],
      ['linux', '2.6.0 beta ' + link(deb), '2.5.0', here('/' + deb)],
      ['linux', link(debFile('2.3.4')), null, null],
    ];
    const runs = [];
    for (const [platform, page, expected, download] of cases) {
      const opened = [];
      const calls = [];
      const inst = await freshInstance({
        integration: integrationFor(platform),
        before: (win) => {
          downloadsStub(page, calls)(win);
          win.open = (...args) => opened.push(args.map(String));
        },
        afterGlobals: (win) => {
          win.__BRINDEL_DESKTOP_VERSION__ = '2.3.4';
        },
      });
      runs.push({ what: platform + ': ' + page, expected, download, opened, calls, inst, rec: recordTitles(inst.doc) });
    }
    await waitFor(() => runs.every((run) => run.calls.done), 'every check', 6000);
    await Promise.all(runs.map((run) => run.calls.done.catch(() => {})));
    await timersPassed(0);
    for (const run of runs) {
      run.rec.stop();
      eq(notices(run.rec).map((n) => n.tag), run.expected ? ['desktop-update-' + run.expected] : [], run.what);
      if (run.expected) eq(downloadOffer(run.inst, run.expected, run.opened), [[run.download, '_blank', 'noopener']], run.what);
      run.inst.dispose();
    }
  });

test("the notice's own click opens the modal; a guide hook takes its place", async () => {
  const latest = newerVersion();
  const inst = await freshInstance({
    before: downloadsStub(link(storagePath(dmgFile(latest))) + link(storagePath(debFile(latest))), []),
  });
  const rec = recordTitles(inst.doc);
  await waitFor(() => notices(rec).length === 1, 'the update notice', 6000);
  rec.stop();
  eq(notices(rec)[0].tag, 'desktop-update-' + latest);
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('');
  eq(inst.doc.querySelector('#brindel-desktop-update-modal h2').textContent, 'Update Brindel to v' + latest);
  const guide = [];
  inst.win.__BRINDEL_OPEN_UPDATE_GUIDE__ = (v) => guide.push(v);
  inst.doc.getElementById('brindel-desktop-update-modal').remove();
  inst.win.__BRINDEL_HANDLE_NOTIFICATION_CLICK__('brindel-notification');
  eq(guide, [latest]);
  eq(inst.doc.getElementById('brindel-desktop-update-modal'), null);
  inst.dispose();
});

test('version labels show the desktop version, and only version labels', async () => {
  eq(document.querySelector('[data-brindel-version]').textContent, versionLabel());
  eq(document.querySelector("[role='menu'] .font-mono").textContent, versionLabel());
  const inst = await freshInstance({
    afterGlobals: (w) => {
      w.__BRINDEL_DESKTOP_VERSION__ = ' v1.2.3 ';
    },
  });
  inst.doc.body.innerHTML =
    '<div role="menu"><span>Brindel</span><span class="font-mono" id="a">v2.0.0-rc1</span></div>' +
    '<div role="menu"><span>Version</span><span class="font-mono" id="b">1.0.0</span></div>' +
    '<div role="menu"><span>Brindel</span><span class="font-mono" id="c">abc</span></div>' +
    '<span data-brindel-version id="d"><b>1.9.2</b></span>';
  const text = (id) => inst.doc.getElementById(id).textContent;
  // One pass of the loop sees all four, added in one go.
  await waitFor(() => text('d') === 'v1.2.3', 'the loop correcting the labels');
  eq([text('a'), text('b'), text('c'), text('d')], ['v1.2.3', '1.0.0', 'abc', 'v1.2.3']);
  inst.dispose();
});
