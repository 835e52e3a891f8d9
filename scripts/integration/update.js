// The desktop update check (once per document, 3 s after start), the fallback update
// modal, and the version labels of the page.
const BACKEND_ORIGIN = '@BRINDEL_BACKEND_ORIGIN@';
// The platform this build runs on ("linux" or "macos"): the modal tells the user how to
// update there and offers that platform's file. A macOS build reads the published version
// from the disk image's name in the downloads page; a Linux build counts only a version
// whose Debian package for its architecture the page links to, since a newer Mac build
// says nothing about a Linux one.
const PLATFORM = '@BRINDEL_PLATFORM@';
const PACKAGE_NAME = '@BRINDEL_PACKAGE_NAME@';
const PACKAGE_ARCH = '@BRINDEL_PACKAGE_ARCH@';
const UPDATE_TAG_PREFIX = 'desktop-update-';
let checkedRemoteUpdate = false;
// Version -> address of the package link the downloads page offered for it (Linux).
const offeredPackages = new Map();
const el = desktop.el;

function desktopVersion() {
  const value = window.__BRINDEL_DESKTOP_VERSION__;
  return value === null || value === undefined ? '' : String(value).trim();
}

function parseSemverParts(value) {
  const text = (value === null || value === undefined ? '' : String(value)).trim();
  const match = /^v?(\d+)\.(\d+)\.(\d+)/.exec(text);
  return match ? [Number(match[1]), Number(match[2]), Number(match[3])] : null;
}

function isRemoteNewer(candidate, current) {
  const a = parseSemverParts(candidate);
  const b = parseSemverParts(current);
  if (!a || !b) return false;
  for (let i = 0; i < 3; i += 1) {
    if (a[i] !== b[i]) return a[i] > b[i];
  }
  return false;
}

const dmgName = (version) => 'Brindel_' + version + '_aarch64.dmg';
// The Debian package the Linux build produces, under the name its packaging gives it.
const debName = (version) => PACKAGE_NAME + '_' + version + '_' + PACKAGE_ARCH + '.deb';
const downloadUrl = (file) =>
  BACKEND_ORIGIN + '/storage/v1/object/public/downloads/' + file + '?download=' + file;
const downloadsPageUrl = () => window.location.origin + '/downloads';

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const PACKAGE_FILE = new RegExp(
  '^' + escapeRegExp(PACKAGE_NAME) + '_(\\d+\\.\\d+\\.\\d+)_' + escapeRegExp(PACKAGE_ARCH) + '\\.deb$',
);

// The links of the downloads page whose file (the last segment of the path) is this
// build's package, by version, first link of each version kept. The page is parsed inert:
// nothing of it runs or loads. A link may go to another origin only over https, since
// what it points at gets installed.
function packageLinks(html, pageUrl) {
  const links = new Map();
  const page = new DOMParser().parseFromString(html, 'text/html');
  for (const anchor of page.querySelectorAll('a[href]')) {
    let url;
    try {
      url = new URL(anchor.getAttribute('href'), pageUrl);
    } catch (_) {
      continue;
    }
    if (url.protocol !== 'https:' && url.origin !== window.location.origin) continue;
    let file;
    try {
      file = decodeURIComponent(url.pathname.slice(url.pathname.lastIndexOf('/') + 1));
    } catch (_) {
      continue;
    }
    const match = PACKAGE_FILE.exec(file);
    if (match && !links.has(match[1])) links.set(match[1], url.href);
  }
  return links;
}

// The published version the page names for this build, or ''.
function publishedVersion(html, pageUrl) {
  if (PLATFORM !== 'linux') {
    // The earliest file name or "x.y.z beta" in the page names the published version.
    const match = /Brindel_(\d+\.\d+\.\d+)_aarch64\.dmg|\b(\d+\.\d+\.\d+)\s+beta\b/.exec(html);
    return match ? match[1] || match[2] : '';
  }
  const links = packageLinks(html, pageUrl);
  let newest = '';
  for (const [version, url] of links) {
    offeredPackages.set(version, url);
    if (!newest || isRemoteNewer(version, newest)) newest = version;
  }
  return newest;
}

async function checkRemoteVersionForUpdate() {
  try {
    if (checkedRemoteUpdate) return;
    checkedRemoteUpdate = true;
    const current = desktopVersion();
    if (!current) return;
    const response = await window.fetch(downloadsPageUrl(), { method: 'GET', credentials: 'same-origin' });
    if (!response.ok) return;
    const html = await response.text();
    const remote = publishedVersion(html, response.url || downloadsPageUrl());
    if (!remote || !isRemoteNewer(remote, current)) return;
    const notice = new desktop.DesktopNotification('Brindel v' + remote + ' is available', {
      body: "You're on desktop v" + current + '. Click to see how to update.',
      tag: UPDATE_TAG_PREFIX + remote,
    });
    notice.onclick = () => openFallbackUpdateModal(remote);
  } catch (_) {
    // A failed check is silent and not retried.
  }
}

function openFallbackUpdateModal(latestVersion) {
  if (typeof window.__BRINDEL_OPEN_UPDATE_GUIDE__ === 'function') {
    window.__BRINDEL_OPEN_UPDATE_GUIDE__(latestVersion);
    return;
  }
  const existing = document.getElementById('brindel-desktop-update-modal');
  if (existing) existing.remove();
  const declared = window.__BRINDEL_DESKTOP_VERSION__;
  const current = declared ? String(declared) : '0.1.0';
  const target = (latestVersion ? String(latestVersion) : current).replace(/^v/, '');

  const code = (text) => el('code', 'font-mono text-xs', text);
  const strong = (text) => el('strong', '', text);
  const kbd = (text) => el('kbd', 'rounded border px-1 py-0.5 font-mono text-xs', text);
  const linux = PLATFORM === 'linux';
  const file = linux ? debName(target) : dmgName(target);
  // A Linux build links only the package the downloads page offered for this version; a
  // click that comes before this document's check has read the page (a notice left from
  // an earlier load) gets the downloads page alone.
  const fileUrl = linux ? offeredPackages.get(target) : downloadUrl(file);
  const steps = linux
    ? el(
        'ol',
        'mt-4 flex list-decimal flex-col gap-2.5 pl-5 text-sm',
        el('li', '', 'Download the latest Linux package (', code(file), fileUrl ? ').' : ') from the downloads page.'),
        el(
          'li',
          '',
          "Install it with your system's package tool, for example ",
          code('sudo apt install ./' + file),
          ' in the folder you downloaded it to.',
        ),
        el('li', '', 'Restart Brindel: quit it (', kbd('Ctrl+Q'), ') and open it again from your applications.'),
      )
    : el(
        'ol',
        'mt-4 flex list-decimal flex-col gap-2.5 pl-5 text-sm',
        el('li', '', 'Download the latest macOS disk image (', code(file), ').'),
        el(
          'li',
          '',
          'Quit Brindel (',
          kbd('⌘Q'),
          '), open the downloaded ',
          code('.dmg'),
          ', and drag ',
          strong('Brindel'),
          ' to ',
          strong('Applications'),
          ' (choose ',
          strong('Replace'),
          ' when prompted).',
        ),
        el(
          'li',
          '',
          "Reopen Brindel from Applications. If macOS says it can't verify the developer, open ",
          strong('System Settings → Privacy & Security'),
          ' and click ',
          strong('Open Anyway'),
          '.',
        ),
      );
  const overlay = el('div', 'workspace-theme fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4');
  overlay.id = 'brindel-desktop-update-modal';
  const close = () => overlay.remove();
  const button = (action, className, label, onClick) => {
    const b = el('button', className, label);
    b.type = 'button';
    b.dataset.action = action;
    b.addEventListener('click', onClick);
    return b;
  };
  const dialog = el(
    'div',
    'w-full max-w-md rounded-lg border bg-card p-6 text-card-foreground shadow-xl',
    el('h2', 'text-lg font-semibold', 'Update Brindel to v' + target),
    el(
      'p',
      'mt-1.5 text-sm text-muted-foreground',
      'You are currently running desktop v' + current + '. Follow these steps to install the latest version:',
    ),
    steps,
    el(
      'div',
      'mt-6 flex items-center justify-between gap-2',
      button('close', 'inline-flex h-9 items-center justify-center rounded-md px-3 text-sm font-medium hover:bg-accent', 'Later', close),
      el(
        'div',
        'flex gap-2',
        button(
          'downloads',
          'inline-flex h-9 items-center justify-center rounded-md border bg-background px-3 text-sm font-medium hover:bg-accent',
          'Downloads page',
          () => {
            window.open(downloadsPageUrl(), '_blank', 'noopener');
            close();
          },
        ),
        ...(fileUrl
          ? [
              button(
                linux ? 'package' : 'dmg',
                'inline-flex h-9 items-center justify-center rounded-md bg-primary px-3 text-sm font-medium text-primary-foreground hover:opacity-90',
                linux ? 'Download ' + file : 'Download v' + target,
                () => {
                  window.open(fileUrl, '_blank', 'noopener');
                  close();
                },
              ),
            ]
          : []),
      ),
    ),
  );
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-modal', 'true');
  dialog.setAttribute('aria-label', 'How to update Brindel');
  overlay.appendChild(dialog);
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) close();
  });
  document.body.appendChild(overlay);
}

// A click on the update notice opens the hosted guide when the page offers one, else the
// fallback modal; it reaches no notification object.
desktop.openUpdateNoticeClick = (tag) => {
  if (typeof tag !== 'string' || !tag.startsWith(UPDATE_TAG_PREFIX)) return false;
  openFallbackUpdateModal(tag.slice(UPDATE_TAG_PREFIX.length));
  return true;
};

// Run on every pass of the sync loop, so a label the page renders again with its own
// version shows the desktop version again. Writes only what differs: every write wakes
// the loop once more.
desktop.syncVersionLabels = function syncDesktopVersionBadge() {
  const declared = window.__BRINDEL_DESKTOP_VERSION__;
  const version = typeof declared === 'string' ? declared.trim() : '';
  if (!version) return;
  const expected = version.startsWith('v') ? version : 'v' + version;
  for (const node of document.querySelectorAll("[data-brindel-version], [role='menu'] .font-mono")) {
    if (!(node instanceof HTMLElement)) continue;
    const text = (node.textContent || '').trim();
    const sibling = node.previousElementSibling;
    const siblingText = sibling ? (sibling.textContent || '').trim() : '';
    const isLabel =
      node.hasAttribute('data-brindel-version') || (siblingText === 'Brindel' && /^v?\d+\.\d+\.\d+/.test(text));
    if (isLabel && node.textContent !== expected) node.textContent = expected;
  }
};

setTimeout(checkRemoteVersionForUpdate, 3000);
