// Title commands, the focus bridge and the web notification shim. The document title is
// the page's only channel to the shell; an unfocused window reads as a hidden document.
const NOTIFY_PREFIX = '__BRINDEL_NOTIFY__:';
const PERMISSION_COMMAND = '__BRINDEL_NOTIFY_PERMISSION__';
let lastRegularTitle = document.title || 'Brindel';
const activeNotifications = new Map();
const nativeHidden = Object.getOwnPropertyDescriptor(Document.prototype, 'hidden');
const nativeVisibilityState = Object.getOwnPropertyDescriptor(Document.prototype, 'visibilityState');
const nativeTitle = Object.getOwnPropertyDescriptor(Document.prototype, 'title');
let windowFocused = typeof document.hasFocus === 'function' ? document.hasFocus() : true;

const isCommand = (title) => title.startsWith(NOTIFY_PREFIX) || title === PERMISSION_COMMAND;
const shownTitle = () => nativeTitle.get.call(document);
const showTitle = (text) => nativeTitle.set.call(document, text);

// The engine hands the shell only the last title of a task, so a command shares the
// title with nothing: commands wait in a queue and each one stays in the title for
// HOLD_MS, several tasks, before the next one or the page's own title takes its place.
// Titles the page writes meanwhile are kept; the latest goes ahead of the commands still
// waiting, and comes back when the queue is empty, so the unread count it carries reaches
// the shell within two holds however long the queue.
const HOLD_MS = 60;
const waitingCommands = [];
let heldCommand = null; // the text held in the title: a command, or the page's title between two
let holdTimer = null;
let regularShown = lastRegularTitle; // the page's title as the shell last saw it

// The page's own <title> edits bypass the title setter below; while a command is held
// they are taken as the page's title and the command is put back before the task ends.
const titleElementWatch = new MutationObserver(() => {
  if (heldCommand === null) return;
  const now = shownTitle();
  if (now === heldCommand) return;
  if (isCommand(now)) waitingCommands.push(now);
  else lastRegularTitle = now;
  showTitle(heldCommand);
});

// The same text twice in a row is no title change and would not reach the shell: a blank
// after the prefix, which the payload reader skips, tells the two apart.
function distinctFrom(previous, command) {
  if (command !== previous || !command.startsWith(NOTIFY_PREFIX)) return command;
  const payload = command.slice(NOTIFY_PREFIX.length);
  return NOTIFY_PREFIX + (payload.startsWith(' ') ? payload.slice(1) : ' ' + payload);
}

function hold(text) {
  if (heldCommand === null) {
    titleElementWatch.observe(document, { childList: true, subtree: true, characterData: true });
  }
  heldCommand = text;
  showTitle(text);
  holdTimer = setTimeout(showNextCommand, HOLD_MS);
}

function showNextCommand() {
  holdTimer = null;
  const previous = heldCommand;
  // Never twice in a row, so a page that keeps changing its title still lets commands through.
  if (previous !== null && isCommand(previous) && waitingCommands.length > 0 && lastRegularTitle !== regularShown) {
    regularShown = lastRegularTitle;
    hold(lastRegularTitle);
    return;
  }
  let next = waitingCommands.shift();
  // A repeated permission command cannot be told apart and asks nothing new.
  while (next === PERMISSION_COMMAND && previous === PERMISSION_COMMAND) next = waitingCommands.shift();
  if (next === undefined) {
    heldCommand = null;
    titleElementWatch.disconnect();
    regularShown = lastRegularTitle;
    showTitle(lastRegularTitle);
    return;
  }
  hold(distinctFrom(previous, next));
}

function sendTitleCommand(command) {
  if (heldCommand === null) {
    const current = shownTitle();
    if (current && !isCommand(current)) lastRegularTitle = current;
    regularShown = lastRegularTitle;
  }
  waitingCommands.push(command);
  if (holdTimer === null) showNextCommand();
}

// A burst of notifications (a backlog delivered at once, a busy channel) must not flood
// the desktop, each with its sound, nor fill the title queue for minutes: at most
// NOTIFY_ALLOWANCE are shown in any BURST_WINDOW_MS. The rest are counted, and when the
// oldest shown leaves the window one notification says how many more arrived. While
// they keep coming, that summary is brought up to date once a window (it replaces itself:
// one tag); a window without any ends the burst. A single one held back is shown itself,
// late. Update notices are the shell's own and never held back.
const NOTIFY_ALLOWANCE = 5;
const BURST_WINDOW_MS = 5000;
const MORE_TAG = 'brindel-more-messages';
const shownAt = []; // performance.now() of each notification shown in the last window
let heldBack = 0; // since the last summary
let burstTotal = 0; // since the burst began: what the summary tells
let lastHeldBack = null;
let burstTimer = null;

// The time until a notification may be shown; 0 when one may be now.
function untilAllowed(now) {
  while (shownAt.length > 0 && now - shownAt[0] >= BURST_WINDOW_MS) shownAt.shift();
  return shownAt.length < NOTIFY_ALLOWANCE ? 0 : shownAt[0] + BURST_WINDOW_MS - now;
}

function showNotification(command) {
  shownAt.push(performance.now());
  sendTitleCommand(command);
}

function raiseNotification(command, isUpdateNotice) {
  if (isUpdateNotice) {
    sendTitleCommand(command);
    return;
  }
  const wait = untilAllowed(performance.now());
  if (burstTimer === null && wait === 0) {
    showNotification(command);
    return;
  }
  heldBack += 1;
  burstTotal += 1;
  lastHeldBack = command;
  if (burstTimer === null) burstTimer = setTimeout(burstTick, wait);
}

function burstTick() {
  burstTimer = null;
  if (heldBack === 0) {
    burstTotal = 0;
    return;
  }
  // A timer may fire a fraction of a millisecond before the clock says it is due.
  const wait = untilAllowed(performance.now());
  if (wait > 0) {
    burstTimer = setTimeout(burstTick, wait);
    return;
  }
  if (burstTotal === 1) {
    showNotification(lastHeldBack);
    burstTotal = 0;
  } else {
    showNotification(notifyCommand(burstTotal + ' more messages', '', MORE_TAG));
  }
  heldBack = 0;
  lastHeldBack = null;
  burstTimer = setTimeout(burstTick, BURST_WINDOW_MS);
}

// Reads give the page its own title, also while a command is held; writes made then are
// shown between held commands (a command the page writes itself joins the queue).
const collapseTitle = (text) => text.replace(/[\t\n\f\r ]+/g, ' ').replace(/^ | $/g, '');
Object.defineProperty(document, 'title', {
  configurable: true,
  enumerable: true,
  get() {
    return heldCommand === null ? shownTitle() : collapseTitle(lastRegularTitle);
  },
  set(value) {
    const text = String(value);
    if (heldCommand === null) showTitle(text);
    else if (isCommand(text)) waitingCommands.push(text);
    else lastRegularTitle = text;
  },
});

// The engine hands the shell at most TITLE_LIMIT UTF-16 code units of a title, cut
// wherever that falls, and a cut command reads as an ordinary title. A long body, then a
// long title, then a long tag is shortened to fit, ending with an ellipsis; one unit is
// left spare for the blank that tells repeated commands apart. Cuts fall between code
// points; the ellipsis shows where.
const TITLE_LIMIT = 1000;
const ELLIPSIS = '\u2026';
// The engine also collapses every run of blanks in a title into one; a blank after a blank
// goes escaped, so the text arrives with its spacing. (Nothing else in the JSON text is
// white space: the serialiser escapes the rest.)
const commandJSON = (value) => JSON.stringify(value).replace(/ {2,}/g, (run) => ' ' + '\\u0020'.repeat(run.length - 1));
const escapedLength = (text) => commandJSON(text).length - 2;
const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit) => unit >= 0xdc00 && unit <= 0xdfff;

// The longest start of `text`, cut between code points and ending with the ellipsis,
// whose JSON-escaped form takes at most `room` units.
function shortenTo(text, room) {
  if (escapedLength(text) <= room) return text;
  const cutAt = (n) => {
    const at = n > 0 && isHighSurrogate(text.charCodeAt(n - 1)) && isLowSurrogate(text.charCodeAt(n)) ? n - 1 : n;
    return text.slice(0, at) + ELLIPSIS;
  };
  if (escapedLength(ELLIPSIS) > room) return '';
  // Escaping never makes text shorter, so no more than `room` units of it can fit.
  let low = 0;
  let high = Math.min(text.length - 1, room);
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (escapedLength(cutAt(mid)) <= room) low = mid;
    else high = mid - 1;
  }
  return cutAt(low);
}

// A notification title never needs more than a few lines; beyond that the body's start
// is worth more.
const TITLE_ROOM = 250;

function notifyCommand(title, body, tag) {
  const fields = { title, body, tag };
  const command = () => NOTIFY_PREFIX + commandJSON(fields);
  if (command().length > TITLE_LIMIT - 1) fields.title = shortenTo(title, TITLE_ROOM);
  for (const name of ['body', 'title', 'tag']) {
    const over = command().length - (TITLE_LIMIT - 1);
    if (over <= 0) break;
    fields[name] = shortenTo(fields[name], Math.max(0, escapedLength(fields[name]) - over));
  }
  return command();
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
    raiseNotification(notifyCommand(this.title, this.body, this.tag), this.tag.startsWith('desktop-update-'));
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
  // The summary of a burst stands for no one notification: the window coming forward is
  // all its click does.
  if (tag === MORE_TAG) return;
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
