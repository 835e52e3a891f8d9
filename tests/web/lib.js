// A small test runner for the web harness. The harness runs this file, then one test
// file, in one async function body; `scripts` holds the injected script texts.
/* global scripts */
const __tests = [];
const __log = [];

function test(name, fn) {
  __tests.push({ name, fn });
}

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

function assert(condition, message) {
  if (!condition) throw new Error(message || 'assertion failed');
}

function eq(actual, expected, message) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error((message ? message + ': ' : '') + 'expected ' + e + ', got ' + a);
}

// Moves window focus away ('blur') or back ('focus') through the harness.
function moveFocus(action) {
  return window.webkit.messageHandlers.brindelHarness.postMessage(action);
}

// Records every document title the page shows, in order.
function recordTitles(doc = document) {
  const titles = [];
  const observer = new MutationObserver(() => {
    if (titles[titles.length - 1] !== doc.title) titles.push(doc.title);
  });
  observer.observe(doc.documentElement, { childList: true, subtree: true, characterData: true });
  return { titles, stop: () => observer.disconnect() };
}

// A fresh, same-origin copy of the page's environment: an iframe in which the injected
// scripts run again from the start, after `before(win)` has prepared it (stubs and the
// like). Each instance has its own scope, so its timers and state start afresh.
async function freshInstance({ path = '/blank', before, afterGlobals } = {}) {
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
  win.eval(scripts.integration);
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
  for (const { name, fn } of __tests) {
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
