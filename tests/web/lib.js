// A small test runner for the web harness. The harness runs this file, then one test
// file, in one async function body; `scripts` holds the injected script texts and
// `settings` the build settings they were made with ({ version, appOrigin,
// backendOrigin }, and `order`: "reverse" runs the tests last to first).
/* global scripts, settings */
const __tests = [];
const __log = [];

function test(name, fn) {
  __tests.push({ name, fn });
}

// Tests wait for what they expect to see, never for a guessed time: `waitFor` polls a
// condition with a time bound, `nextEvent` waits for one event, and `timersPassed` proves
// that time has passed by the order of timers (below).
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

async function waitFor(condition, what, timeout = 4000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(20);
  }
}

// The next `type` event at `target` (listened for in the capture phase, so it resolves
// after window's capture listeners and before the page's own).
function nextEvent(target, type, what = type, timeout = 4000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      target.removeEventListener(type, onEvent, true);
      reject(new Error('timed out waiting for ' + what));
    }, timeout);
    function onEvent(event) {
      clearTimeout(timer);
      target.removeEventListener(type, onEvent, true);
      resolve(event);
    }
    target.addEventListener(type, onEvent, true);
  });
}

// Resolves once every timer that `win` started before this call with a delay of at most
// `ms` has run: timers of one window with the same or a shorter delay run in the order
// they were started. This is how a test shows that something did NOT happen on a timer.
function timersPassed(ms, win = window) {
  return new Promise((resolve) => win.setTimeout(resolve, ms));
}

// The label the page's version labels must show for the build's version.
const versionLabel = () => (settings.version.startsWith('v') ? settings.version : 'v' + settings.version);

function assert(condition, message) {
  if (!condition) throw new Error(message || 'assertion failed');
}

function eq(actual, expected, message) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error((message ? message + ': ' : '') + 'expected ' + e + ', got ' + a);
}

// Moves window focus away ('blur') or back ('focus') through the harness, and waits until
// the page has it (or has lost it).
async function moveFocus(action) {
  await window.webkit.messageHandlers.brindelHarness.postMessage(action);
  await waitFor(() => document.hasFocus() === (action === 'focus'), 'window ' + action);
}

// The titles the web view reported to the application since the last call (what the
// shell's title handler gets), oldest first. Only the main frame's title is reported.
async function reportedTitles() {
  return JSON.parse(await window.webkit.messageHandlers.brindelHarness.postMessage('titles'));
}

// The messages of the script dialogs that reached the web view since the last call, oldest
// first; the harness answers each at once (alert returns, confirm false, prompt null).
async function reportedDialogs() {
  return JSON.parse(await window.webkit.messageHandlers.brindelHarness.postMessage('dialogs'));
}

// The title the document shows (and the engine reports), which is not always what the
// page reads from document.title.
function shownTitle(doc = document) {
  return Object.getOwnPropertyDescriptor(Document.prototype, 'title').get.call(doc);
}

// Records every document title the page shows, in order, with when it was seen
// (performance.now() of the observer's callback, which runs right after the change).
function recordTitles(doc = document) {
  const titles = [];
  const times = [];
  const observer = new MutationObserver(() => {
    const title = shownTitle(doc);
    if (titles[titles.length - 1] === title) return;
    titles.push(title);
    times.push(performance.now());
  });
  observer.observe(doc.documentElement, { childList: true, subtree: true, characterData: true });
  return { titles, times, stop: () => observer.disconnect() };
}

// A fresh, same-origin copy of the page's environment: an iframe in which the injected
// scripts run again from the start, after `before(win)` has prepared it (stubs and the
// like). Each instance has its own scope, so its timers and state start afresh.
// `integration` replaces the text of the integration script (a build with other settings).
async function freshInstance({ path = '/blank', before, afterGlobals, integration = scripts.integration } = {}) {
  const frame = document.createElement('iframe');
  frame.style.cssText = 'position:fixed;left:0;top:0;width:800px;height:600px;border:0;visibility:hidden;';
  const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
  frame.src = path;
  document.body.appendChild(frame);
  await loaded;
  const win = frame.contentWindow;
  if (before) await before(win);
  win.eval(scripts.globals);
  if (afterGlobals) await afterGlobals(win);
  win.eval(scripts.attachments);
  win.eval(integration);
  return { win, doc: win.document, frame, dispose: () => frame.remove() };
}

function click(target, init = {}) {
  const event = new MouseEvent('click', Object.assign({ bubbles: true, cancelable: true, button: 0 }, init));
  target.dispatchEvent(event);
  return event;
}

async function __runTests() {
  let passed = 0;
  let failed = 0;
  const order = settings.order === 'reverse' ? __tests.slice().reverse() : __tests;
  for (const { name, fn } of order) {
    try {
      await fn();
      passed += 1;
      __log.push('ok   ' + name);
    } catch (error) {
      failed += 1;
      __log.push('FAIL ' + name + ': ' + (error && error.message ? error.message : error));
    }
  }
  return { passed, failed, log: __log };
}
