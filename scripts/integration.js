// Adapts the hosted application to a desktop window. Runs in every main-frame document,
// before the page's scripts.

// A plain click on a link that leaves the current origin becomes a new-window request,
// which the shell hands to the system browser; the window keeps its page.
window.addEventListener(
  'click',
  (event) => {
    if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    const target = event.target;
    const link = target && target.nodeType === Node.ELEMENT_NODE ? target.closest('a[href]') : null;
    if (!link || link.hasAttribute('download')) return;
    let url;
    try {
      url = new URL(link.getAttribute('href'), window.location.href);
    } catch (_) {
      return;
    }
    // Private attachments stay in the window (the attachment script handles them).
    const marker = '/storage/v1/object/';
    const at = url.pathname.indexOf(marker);
    if (at >= 0) {
      let rest = url.pathname.slice(at + marker.length);
      const next = rest.indexOf(marker);
      if (next >= 0) rest = rest.slice(0, next);
      if (rest.length > 0 && rest.includes('/attachments/')) return;
    }
    if (url.origin === window.location.origin) return;
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    event.preventDefault();
    window.open(url.href, '_blank', 'noopener');
  },
  true,
);

(function () {
  'use strict';

  // Only pages of the app origin get the rest.
  if (
    typeof window.__BRINDEL_APP_ORIGIN__ === 'string' &&
    window.location.origin !== window.__BRINDEL_APP_ORIGIN__
  ) {
    return;
  }

  // --- Title commands, focus bridge and web notifications -------------------------------

  const NOTIFY_PREFIX = '__BRINDEL_NOTIFY__:';
  const PERMISSION_COMMAND = '__BRINDEL_NOTIFY_PERMISSION__';
  let lastRegularTitle = document.title || 'Brindel';
  let restoreTimer = null;
  const activeNotifications = new Map();
  const nativeHidden = Object.getOwnPropertyDescriptor(Document.prototype, 'hidden');
  const nativeVisibilityState = Object.getOwnPropertyDescriptor(Document.prototype, 'visibilityState');
  let windowFocused = typeof document.hasFocus === 'function' ? document.hasFocus() : true;

  const isCommand = (title) => title.startsWith(NOTIFY_PREFIX) || title === PERMISSION_COMMAND;

  // The document title is the page's only channel to the shell. The page's own title
  // comes back 60 ms later, unless the page set another one meanwhile.
  function sendTitleCommand(command) {
    const current = document.title;
    if (current && !isCommand(current)) lastRegularTitle = current;
    if (restoreTimer !== null) clearTimeout(restoreTimer);
    document.title = command;
    restoreTimer = setTimeout(() => {
      restoreTimer = null;
      if (isCommand(document.title)) document.title = lastRegularTitle;
    }, 60);
  }

  // An unfocused window reads as a hidden document, so messages that arrive while the
  // user works elsewhere raise notifications and count as unread.
  Object.defineProperty(document, 'hidden', {
    configurable: true,
    enumerable: true,
    get() {
      const engineHidden = nativeHidden && nativeHidden.get ? nativeHidden.get.call(document) : false;
      return engineHidden === true || !windowFocused;
    },
  });
  Object.defineProperty(document, 'visibilityState', {
    configurable: true,
    enumerable: true,
    get() {
      const engineState =
        nativeVisibilityState && nativeVisibilityState.get
          ? nativeVisibilityState.get.call(document)
          : 'visible';
      return engineState === 'hidden' || !windowFocused ? 'hidden' : 'visible';
    },
  });
  window.addEventListener('blur', () => {
    if (!windowFocused) return;
    windowFocused = false;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  window.addEventListener('focus', () => {
    if (windowFocused) return;
    windowFocused = true;
    document.dispatchEvent(new Event('visibilitychange'));
  });

  class DesktopNotification extends EventTarget {
    constructor(title, options = {}) {
      super();
      const opts = options === null || options === undefined ? {} : options;
      this.title = title === null || title === undefined ? '' : String(title);
      this.body = typeof opts.body === 'string' ? opts.body : '';
      this.tag = typeof opts.tag === 'string' ? opts.tag : '';
      this.onclick = null;
      this.onclose = null;
      this.onerror = null;
      this.onshow = null;
      if (this.tag) activeNotifications.set(this.tag, this);
      sendTitleCommand(NOTIFY_PREFIX + JSON.stringify({ title: this.title, body: this.body, tag: this.tag }));
    }

    static get permission() {
      return 'granted';
    }

    static requestPermission(callback) {
      sendTitleCommand(PERMISSION_COMMAND);
      if (typeof callback === 'function') callback('granted');
      return Promise.resolve('granted');
    }

    close() {
      if (this.tag && activeNotifications.get(this.tag) === this) activeNotifications.delete(this.tag);
      if (typeof this.onclose === 'function') this.onclose(new Event('close'));
      this.dispatchEvent(new Event('close'));
    }
  }

  // Called by the shell when the user clicks a native notification.
  window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__ = function (tag) {
    if (typeof tag === 'string' && tag.startsWith('desktop-update-')) {
      const latest = tag.slice('desktop-update-'.length);
      if (typeof window.__BRINDEL_OPEN_UPDATE_GUIDE__ === 'function') {
        window.__BRINDEL_OPEN_UPDATE_GUIDE__(latest);
      } else {
        openFallbackUpdateModal(latest);
      }
      return;
    }
    lockBottomUntil = Date.now() + 1500;
    const found = tag ? activeNotifications.get(tag) : undefined;
    let target = found;
    if (!target) {
      for (const notification of activeNotifications.values()) target = notification;
    }
    if (target) {
      const click = new Event('click');
      if (typeof target.onclick === 'function') target.onclick(click);
      target.dispatchEvent(click);
    }
    requestAnimationFrame(() => forceScrollConversationToBottom());
    setTimeout(forceScrollConversationToBottom, 100);
    setTimeout(forceScrollConversationToBottom, 350);
  };

  // --- Desktop update check ----------------------------------------------------------------

  const BACKEND_ORIGIN = '@BRINDEL_BACKEND_ORIGIN@';
  const UPDATE_TAG_PREFIX = 'desktop-update-';
  let checkedRemoteUpdate = false;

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
  const downloadsPageUrl = () => window.location.origin + '/downloads';

  async function checkRemoteVersionForUpdate() {
    try {
      if (checkedRemoteUpdate) return;
      checkedRemoteUpdate = true;
      const current = desktopVersion();
      if (!current) return;
      const response = await window.fetch(downloadsPageUrl(), { method: 'GET', credentials: 'same-origin' });
      if (!response.ok) return;
      const html = await response.text();
      // The earliest file name or "x.y.z beta" in the page names the published version.
      const match = /Brindel_(\d+\.\d+\.\d+)_aarch64\.dmg|\b(\d+\.\d+\.\d+)\s+beta\b/.exec(html);
      const remote = match ? match[1] || match[2] : '';
      if (!remote || !isRemoteNewer(remote, current)) return;
      const notice = new DesktopNotification('Brindel v' + remote + ' is available', {
        body: "You're on desktop v" + current + '. Click to see how to update.',
        tag: UPDATE_TAG_PREFIX + remote,
      });
      notice.onclick = () => openFallbackUpdateModal(remote);
    } catch (_) {
      // A failed check is silent and not retried.
    }
  }

  function el(tag, className, ...children) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    node.append(...children);
    return node;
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
    const steps = el(
      'ol',
      'mt-4 flex list-decimal flex-col gap-2.5 pl-5 text-sm',
      el('li', '', 'Download the latest macOS disk image (', code(dmgName(target)), ').'),
      el(
        'li',
        '',
        'Quit Brindel (',
        el('kbd', 'rounded border px-1 py-0.5 font-mono text-xs', '⌘Q'),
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
          button(
            'dmg',
            'inline-flex h-9 items-center justify-center rounded-md bg-primary px-3 text-sm font-medium text-primary-foreground hover:opacity-90',
            'Download v' + target,
            () => {
              const file = dmgName(target);
              window.open(
                BACKEND_ORIGIN + '/storage/v1/object/public/downloads/' + file + '?download=' + file,
                '_blank',
                'noopener',
              );
              close();
            },
          ),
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

  setTimeout(checkRemoteVersionForUpdate, 3000);

  window.Notification = DesktopNotification;

  // --- Conversation scroll pinning ---------------------------------------------------------

  let pinnedToBottom = true;
  let lastPath = window.location.pathname + window.location.search;
  let programmaticScroll = false;
  let lockBottomUntil = Date.now() + 1200;
  let observedScroller = null;
  let resizeObserver = null;

  const getScroller = () => document.querySelector('.workspace-message-log');
  const distanceFromBottom = (log) => log.scrollHeight - log.scrollTop - log.clientHeight;

  // Writes only what differs: every DOM write wakes the sync loop (or its observers) again.
  function disableScrollAnchoring(log) {
    if (log.style.overflowAnchor !== 'none') log.style.overflowAnchor = 'none';
  }

  function makeLazyImagesEager(log) {
    for (const img of log.querySelectorAll("img[loading='lazy']")) img.setAttribute('loading', 'eager');
  }

  function forceScrollConversationToBottom() {
    const log = getScroller();
    if (!log) return;
    pinnedToBottom = true;
    programmaticScroll = true;
    disableScrollAnchoring(log);
    log.scrollTop = log.scrollHeight;
  }

  function trackConversationScroll() {
    const path = window.location.pathname + window.location.search;
    if (path === lastPath) return;
    lastPath = path;
    pinnedToBottom = true;
    lockBottomUntil = Date.now() + 1200;
    requestAnimationFrame(() => {
      forceScrollConversationToBottom();
      setTimeout(forceScrollConversationToBottom, 80);
      setTimeout(forceScrollConversationToBottom, 250);
      setTimeout(forceScrollConversationToBottom, 600);
    });
  }

  window.addEventListener(
    'scroll',
    (event) => {
      const log = event.target;
      if (!(log instanceof HTMLElement) || !log.classList.contains('workspace-message-log')) return;
      if (programmaticScroll) {
        programmaticScroll = false;
        if (pinnedToBottom && distanceFromBottom(log) > 4) {
          programmaticScroll = true;
          log.scrollTop = log.scrollHeight;
        }
        return;
      }
      if (Date.now() < lockBottomUntil) {
        pinnedToBottom = true;
        if (distanceFromBottom(log) > 4) {
          programmaticScroll = true;
          log.scrollTop = log.scrollHeight;
        }
        return;
      }
      pinnedToBottom = distanceFromBottom(log) < 100;
    },
    true,
  );
  window.addEventListener(
    'wheel',
    (event) => {
      if (event.deltaY < 0) lockBottomUntil = 0;
    },
    { capture: true, passive: true },
  );
  // Load events of elements never reach window (the propagation path stops at the
  // document for "load"), so this one listens on the document, in the capture phase.
  document.addEventListener(
    'load',
    (event) => {
      const target = event.target;
      if (!(target instanceof HTMLElement) || !target.closest('.workspace-message-log')) return;
      if (target instanceof HTMLImageElement && target.loading !== 'eager') target.loading = 'eager';
      if (pinnedToBottom) {
        forceScrollConversationToBottom();
        requestAnimationFrame(forceScrollConversationToBottom);
      }
    },
    true,
  );
  window.addEventListener(
    'loadedmetadata',
    (event) => {
      const target = event.target;
      if (target instanceof HTMLElement && target.closest('.workspace-message-log') && pinnedToBottom) {
        forceScrollConversationToBottom();
      }
    },
    true,
  );
  window.addEventListener('popstate', trackConversationScroll);

  // --- Composer file drop zone -------------------------------------------------------------

  const DROP_HIGHLIGHT = ['border-primary', 'ring-2', 'ring-primary/20'];

  function hasDraggedFiles(dataTransfer) {
    if (!dataTransfer) return false;
    if (dataTransfer.files && dataTransfer.files.length > 0) return true;
    return Array.from(dataTransfer.types || []).includes('Files');
  }

  function setComposerDropzoneActive(surface, active) {
    if (!(surface instanceof HTMLElement)) return;
    for (const name of DROP_HIGHLIGHT) {
      if (surface.classList.contains(name) !== active) surface.classList.toggle(name, active);
    }
  }

  const targetElement = (event) => (event.target instanceof Element ? event.target : null);
  const surfaceUnder = (event) => {
    const target = targetElement(event);
    return target ? target.closest('.composer-surface') : null;
  };

  window.addEventListener(
    'dragenter',
    (event) => {
      if (!hasDraggedFiles(event.dataTransfer)) return;
      event.preventDefault();
      const surface = surfaceUnder(event);
      if (surface) setComposerDropzoneActive(surface, true);
    },
    true,
  );
  window.addEventListener(
    'dragover',
    (event) => {
      if (!hasDraggedFiles(event.dataTransfer)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
      const surface = surfaceUnder(event);
      if (surface) setComposerDropzoneActive(surface, true);
    },
    true,
  );
  window.addEventListener(
    'dragleave',
    (event) => {
      const surface = surfaceUnder(event);
      if (!surface) return;
      const entering = event.relatedTarget;
      if (entering instanceof Node && surface.contains(entering)) return;
      setComposerDropzoneActive(surface, false);
    },
    true,
  );
  window.addEventListener(
    'drop',
    (event) => {
      if (!hasDraggedFiles(event.dataTransfer)) return;
      const target = targetElement(event);
      const composer = target ? target.closest('.workspace-composer') : null;
      const surface = composer ? composer.querySelector('.composer-surface') : null;
      if (surface) setComposerDropzoneActive(surface, false);
      if (!composer) {
        // Outside every composer the web view must neither open nor navigate to the file.
        event.preventDefault();
        return;
      }
      const files = event.dataTransfer.files;
      if (!files || files.length === 0) return;
      const input = composer.querySelector("input[type='file']");
      if (!(input instanceof HTMLInputElement) || input.type !== 'file') return;
      try {
        const transfer = new DataTransfer();
        for (const file of Array.from(files)) transfer.items.add(file);
        input.files = transfer.files;
      } catch (_) {
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      input.dispatchEvent(new Event('change', { bubbles: true }));
    },
    true,
  );

  // --- Channel-wide mention ----------------------------------------------------------------

  const HERE_POPOVER_ID = 'brindel-here-fallback-popover';
  const HERE_BUTTON_SELECTOR = '#' + HERE_POPOVER_ID + ' button';
  const STANDALONE_HERE = /(^|\s)@here(?=$|[\s.,!?:;)])/i;
  // A dismissal by Escape holds while the same query stands at the same place.
  let dismissedQuery = null;

  window.addEventListener(
    'keyup',
    () => {
      if (typeof window.__BRINDEL_SYNC_DOM__ === 'function') window.__BRINDEL_SYNC_DOM__();
    },
    true,
  );
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Enter' || event.key === 'Tab') {
        const button = document.querySelector(HERE_BUTTON_SELECTOR);
        if (!button) return;
        event.preventDefault();
        event.stopPropagation();
        button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      } else if (event.key === 'Escape') {
        const popover = document.getElementById(HERE_POPOVER_ID);
        if (!popover) return;
        const input = document.querySelector('.workspace-composer .rich-input');
        dismissedQuery = input ? mentionQuery(input) : null;
        popover.remove();
      }
    },
    true,
  );

  // --- Scroll pinning, continued -----------------------------------------------------------

  window.addEventListener(
    'click',
    () => {
      // In-app navigation by a click changes the address without a "popstate".
      setTimeout(trackConversationScroll, 0);
      setTimeout(trackConversationScroll, 50);
    },
    true,
  );

  // --- The DOM sync loop -------------------------------------------------------------------

  function syncDesktopVersionBadge() {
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
  }

  // The "@" query before the caret in the composer, with where it stands; null without one.
  function mentionQuery(input) {
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0) return null;
    if (!selection.anchorNode || !input.contains(selection.anchorNode)) return null;
    const range = selection.getRangeAt(0);
    const node = range.startContainer;
    if (node.nodeType !== Node.TEXT_NODE || !node.data) return null;
    const before = node.data.slice(0, range.startOffset);
    const match = /(?:^|\s)@([^\s@]{0,30})$/.exec(before);
    if (!match) return null;
    return { query: match[1].toLowerCase(), node, at: before.length - match[1].length - 1 };
  }

  const sameQuery = (a, b) => a && b && a.node === b.node && a.at === b.at && a.query === b.query;

  function hereEntryContent() {
    const label = el('span', 'min-w-0 flex-1 truncate');
    label.append(
      el('span', 'font-semibold', '@here'),
      el('span', 'ml-1.5 text-xs text-muted-foreground', 'Notify everyone in channel'),
    );
    return [el('span', 'flex size-5 shrink-0 items-center justify-center rounded-full bg-primary/15 text-primary text-xs font-bold', '@'), label];
  }

  function hereOption(selected, buttonClass) {
    const option = document.createElement('li');
    option.setAttribute('role', 'option');
    option.setAttribute('aria-selected', selected ? 'true' : 'false');
    option.setAttribute('data-here-mention', 'true');
    const button = el('button', buttonClass, ...hereEntryContent());
    button.type = 'button';
    button.addEventListener('mousedown', (event) => {
      event.preventDefault();
      event.stopPropagation();
      insertHereAtCaret();
    });
    option.appendChild(button);
    return option;
  }

  function removeHerePopover() {
    const popover = document.getElementById(HERE_POPOVER_ID);
    if (popover) popover.remove();
  }

  // The page's mention-related elements; recomputed only when the document changed.
  function scanMentionElements() {
    return {
      input: document.querySelector('.workspace-composer .rich-input'),
      lists: Array.from(document.querySelectorAll("ul[role='listbox'][aria-label='Mention a member']")).filter(
        (list) => !list.closest('#' + HERE_POPOVER_ID),
      ),
      anchor: document.querySelector(".workspace-composer button[aria-label='Mention a member']"),
    };
  }

  function syncHereMentionInPopovers(found = scanMentionElements()) {
    const input = found.input;
    const label = input ? input.getAttribute('aria-label') || '' : '';
    let popover = document.getElementById(HERE_POPOVER_ID);
    if (!input || !(label.startsWith('Message #') || label === 'Reply in thread')) {
      if (popover) popover.remove();
      return;
    }
    const context = mentionQuery(input);
    if (dismissedQuery && !sameQuery(dismissedQuery, context)) dismissedQuery = null;
    const query = context ? context.query : null;
    const matchesHere = query !== null && 'here'.includes(query);

    const lists = found.lists;
    if (lists.length > 0) {
      if (popover) popover.remove();
      for (const list of lists) {
        if (!(list instanceof HTMLElement)) continue;
        const existing = list.querySelector('[data-here-mention]');
        if (query !== null && !matchesHere) {
          if (existing) existing.remove();
          continue;
        }
        if (existing) continue;
        if ((list.textContent || '').toLowerCase().includes('@here')) continue;
        list.insertBefore(
          hereOption(false, 'flex h-auto w-full items-center justify-start gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent/60'),
          list.firstChild,
        );
      }
      return;
    }
    if (!matchesHere || dismissedQuery) {
      if (popover) popover.remove();
      return;
    }
    const anchor = found.anchor;
    if (!anchor) return;
    if (!popover) {
      popover = el('div', 'workspace-theme fixed z-50 w-64 overflow-hidden rounded-md border bg-popover p-1 text-popover-foreground shadow-lg');
      popover.id = HERE_POPOVER_ID;
      const list = document.createElement('ul');
      list.setAttribute('role', 'listbox');
      list.setAttribute('aria-label', 'Mention a member');
      list.appendChild(
        hereOption(true, 'flex h-auto w-full items-center justify-start gap-2 rounded bg-accent px-2 py-1.5 text-left text-sm text-accent-foreground'),
      );
      popover.appendChild(list);
      document.body.appendChild(popover);
    }
    const box = anchor.getBoundingClientRect();
    const left = Math.max(8, box.left) + 'px';
    const bottom = window.innerHeight - box.top + 6 + 'px';
    if (popover.style.left !== left) popover.style.left = left;
    if (popover.style.bottom !== bottom) popover.style.bottom = bottom;
  }

  function insertHereAtCaret() {
    const selection = window.getSelection();
    if (selection && selection.rangeCount > 0) {
      const range = selection.getRangeAt(0);
      const node = range.startContainer;
      if (node.nodeType === Node.TEXT_NODE && node.data) {
        const match = /@([^\s@]{0,30})$/.exec(node.data.slice(0, range.startOffset));
        if (match) {
          // The query is selected and replaced by the editing command itself: removed by
          // the DOM alone, the blank before it would be left collapsed at the line's end,
          // and the editor drops such a blank when text is inserted after it.
          range.setStart(node, range.startOffset - match[0].length);
          selection.removeAllRanges();
          selection.addRange(range);
        }
      }
    }
    document.execCommand('insertText', false, '@here ');
    removeHerePopover();
  }

  // Text nodes already found without a standalone "@here", by their text at the time.
  const testedText = new WeakMap();

  function decorateHereChipsInMessages() {
    for (const paragraph of document.querySelectorAll('.workspace-message .prose-message p')) {
      if (!(paragraph instanceof HTMLElement)) continue;
      for (const node of Array.from(paragraph.childNodes)) {
        if (node.nodeType !== Node.TEXT_NODE || !node.data) continue;
        if (testedText.get(node) === node.data) continue;
        if (!STANDALONE_HERE.test(node.data)) {
          testedText.set(node, node.data);
          continue;
        }
        const fragment = document.createDocumentFragment();
        for (const piece of node.data.split(/(@here)/i)) {
          if (!piece) continue;
          if (piece.toLowerCase() === '@here') {
            fragment.appendChild(el('span', 'mention-chip', piece));
          } else {
            fragment.appendChild(document.createTextNode(piece));
          }
        }
        node.replaceWith(fragment);
      }
    }
  }

  function attachScrollerObserver() {
    // What a pass reads from the document stays valid until the document changes, so an
    // idle pass (no mutation since the last one) reuses it instead of querying a large page
    // again. Selection, layout, time and scroll position are read afresh on every pass.
    let documentChanged = true;
    let scan = null;
    let scannedVersion;
    const watcher =
      typeof MutationObserver === 'function'
        ? new MutationObserver(() => {
            documentChanged = true;
          })
        : null;

    function check() {
      try {
        if (!watcher || watcher.takeRecords().length > 0) documentChanged = true;
        const version = window.__BRINDEL_DESKTOP_VERSION__;
        if (documentChanged || version !== scannedVersion || !scan) {
          documentChanged = false;
          scannedVersion = version;
          syncDesktopVersionBadge();
          scan = { preview: document.querySelector('[data-brindel-file-preview]') !== null, fresh: true };
          if (scan.preview) return;
          scan.mentions = scanMentionElements();
          scan.log = getScroller();
        } else {
          scan.fresh = false;
          if (scan.preview) return;
        }
        syncHereMentionInPopovers(scan.mentions);
        if (scan.fresh) decorateHereChipsInMessages();
        trackConversationScroll();
        const log = scan.log;
        if (log !== observedScroller) {
          if (resizeObserver) {
            resizeObserver.disconnect();
            resizeObserver = null;
          }
          observedScroller = log;
          if (!log) return;
          disableScrollAnchoring(log);
          makeLazyImagesEager(log);
          forceScrollConversationToBottom();
          if (typeof ResizeObserver === 'function') {
            resizeObserver = new ResizeObserver(() => {
              if (pinnedToBottom || Date.now() < lockBottomUntil) forceScrollConversationToBottom();
            });
            resizeObserver.observe(log);
            for (const child of Array.from(log.children)) resizeObserver.observe(child);
          }
        } else if (log) {
          if (scan.fresh) makeLazyImagesEager(log);
          if (Date.now() < lockBottomUntil) forceScrollConversationToBottom();
        }
      } catch (_) {
        // The page keeps working whatever one pass meets.
      }
    }
    window.__BRINDEL_SYNC_DOM__ = check;
    const start = () => {
      if (!document.body) return;
      if (watcher) {
        watcher.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      }
      check();
      new MutationObserver(check).observe(document.body, { childList: true, subtree: true });
    };
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', start, { once: true });
    } else {
      start();
    }
  }

  // --- Message request rewriting -----------------------------------------------------------

  const nativeFetch = window.fetch.bind(window);

  function routeChannelId() {
    const match = /\/w\/[^/]+\/c\/([0-9a-f-]{36})/i.exec(window.location.pathname);
    return match ? match[1] : '';
  }

  // A message saved with a standalone "@here" mentions every non-agent member of its
  // channel. Everything else passes untouched.
  window.fetch = async function (resource, options) {
    let effective = options;
    try {
      const urlText =
        typeof resource === 'string' ? resource : resource instanceof URL ? resource.href : resource.url;
      const method = options && options.method ? String(options.method).toUpperCase() : 'GET';
      if (
        (method === 'POST' || method === 'PATCH') &&
        /\/rest\/v1\/messages\b/.test(String(urlText)) &&
        typeof options.body === 'string'
      ) {
        const message = JSON.parse(options.body);
        const text = message && typeof message.body === 'string' ? message.body : '';
        if (STANDALONE_HERE.test(text) && Array.isArray(message.mentions)) {
          const restOrigin = new URL(String(urlText)).origin;
          const headers = new Headers(options.headers || undefined);
          const channelId = message.channel_id ? String(message.channel_id) : routeChannelId();
          if (channelId) {
            const [members, agents] = await Promise.all([
              nativeFetch(
                restOrigin + '/rest/v1/channel_members?select=user_id&channel_id=eq.' + encodeURIComponent(channelId),
                { headers },
              ),
              nativeFetch(restOrigin + '/rest/v1/agents?select=id', { headers }),
            ]);
            if (members.ok) {
              const memberRows = await members.json();
              const agentRows = agents.ok ? await agents.json() : [];
              const agentIds = new Set(Array.isArray(agentRows) ? agentRows.map((row) => row && row.id) : []);
              const memberIds = Array.isArray(memberRows)
                ? memberRows.map((row) => row && row.user_id).filter((id) => id && !agentIds.has(id))
                : [];
              message.mentions = Array.from(new Set([...message.mentions, ...memberIds]));
              effective = Object.assign({}, options, { body: JSON.stringify(message) });
            }
          }
        }
      }
    } catch (_) {
      effective = options;
    }
    return arguments.length > 1 ? nativeFetch(resource, effective) : nativeFetch(resource);
  };

  attachScrollerObserver();
})();
