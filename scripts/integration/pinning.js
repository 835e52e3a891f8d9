// Conversation scroll pinning: the message log stays at its newest message while images
// and media in it decode and grow, until the user scrolls away from the bottom. For a
// while after start and after every conversation switch it is held at the bottom
// whatever happens, unless the user scrolls up with the wheel.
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

// Newest first: the log is held at its bottom, so its last images are the ones on screen,
// and the engine queues the loads this starts in the order they are asked for.
function makeLazyImagesEager(log) {
  const lazy = log.querySelectorAll("img[loading='lazy']");
  for (let i = lazy.length - 1; i >= 0; i -= 1) lazy[i].setAttribute('loading', 'eager');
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
window.addEventListener(
  'click',
  () => {
    // In-app navigation by a click changes the address without a "popstate".
    setTimeout(trackConversationScroll, 0);
    setTimeout(trackConversationScroll, 50);
  },
  true,
);

desktop.holdConversationAtBottom = (ms) => {
  lockBottomUntil = Date.now() + ms;
};

desktop.pinConversationAfterNotificationClick = () => {
  requestAnimationFrame(() => forceScrollConversationToBottom());
  setTimeout(forceScrollConversationToBottom, 100);
  setTimeout(forceScrollConversationToBottom, 350);
};

desktop.findConversationLog = getScroller;

// `log` is what the loop found in the document on this pass; `fresh` says whether the
// document changed since the previous one.
desktop.followConversationLog = (log, fresh) => {
  trackConversationScroll();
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
    if (fresh) makeLazyImagesEager(log);
    if (Date.now() < lockBottomUntil) forceScrollConversationToBottom();
  }
};
