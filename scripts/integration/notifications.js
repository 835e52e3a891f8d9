// Title commands, the focus bridge and the web notification shim. The document title is
// the page's only channel to the shell; an unfocused window reads as a hidden document.
const NOTIFY_PREFIX = '__BRINDEL_NOTIFY__:';
const PERMISSION_COMMAND = '__BRINDEL_NOTIFY_PERMISSION__';
let lastRegularTitle = document.title || 'Brindel';
let restoreTimer = null;
const activeNotifications = new Map();
const nativeHidden = Object.getOwnPropertyDescriptor(Document.prototype, 'hidden');
const nativeVisibilityState = Object.getOwnPropertyDescriptor(Document.prototype, 'visibilityState');
let windowFocused = typeof document.hasFocus === 'function' ? document.hasFocus() : true;

const isCommand = (title) => title.startsWith(NOTIFY_PREFIX) || title === PERMISSION_COMMAND;

// The page's own title comes back 60 ms later, unless the page set another one meanwhile.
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

// Messages that arrive while the user works elsewhere raise notifications and count as
// unread.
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
desktop.DesktopNotification = DesktopNotification;

// Called by the shell when the user clicks a native notification: the notification under
// that tag (else the newest) gets the click, and the conversation it opens ends at its
// bottom. An exception from the page's own handler ends the click there.
window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__ = function (tag) {
  if (desktop.openUpdateNoticeClick(tag)) return;
  desktop.holdConversationAtBottom(1500);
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
  desktop.pinConversationAfterNotificationClick();
};
