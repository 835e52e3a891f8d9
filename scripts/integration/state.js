// The gated scope: only pages of the app origin get what follows. Its files share
// nothing but the `desktop` object below; each file fills in its own entries, and reads
// another file's only from here, so every entry names the one place that defines it.
if (
  typeof window.__BRINDEL_APP_ORIGIN__ === 'string' &&
  window.location.origin !== window.__BRINDEL_APP_ORIGIN__
) {
  return;
}

// "@here" on its own: at the start or after white space, followed by the end, white
// space or punctuation. What the mention chips show and what the request rewriting
// expands must be the same thing.
const STANDALONE_HERE = /(^|\s)@here(?=$|[\s.,!?:;)])/i;

// eslint-disable-next-line no-unused-vars -- read by the files joined after this one
const desktop = Object.seal({
  // Shared helpers.
  /** An element with the given class and children (texts or nodes). */
  el(tag, className, ...children) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    node.append(...children);
    return node;
  },
  hasStandaloneHere: (text) => STANDALONE_HERE.test(text),

  // notifications.js: the class that stands in for window.Notification.
  DesktopNotification: null,

  // update.js
  /** Handles a click on the update notice (tag "desktop-update-<version>"); false for any other tag. */
  openUpdateNoticeClick: null,
  /** Shows the desktop version in the page's version labels. */
  syncVersionLabels: null,

  // pinning.js
  /** Holds the conversation log at its bottom for the given milliseconds, whatever the user scrolls. */
  holdConversationAtBottom: null,
  /** Scrolls the log to its bottom at the next frame and twice more while late content lands. */
  pinConversationAfterNotificationClick: null,
  /** The conversation log element, or null. */
  findConversationLog: null,
  /** One pass of the sync loop over the log: notices route changes, attaches to a new log. */
  followConversationLog: null,

  // mentions.js
  /** The page's mention-related elements: { input, lists, anchor }. */
  scanMentionElements: null,
  /** Offers "@here" in the page's mention list, or in a fallback popover. */
  syncHereMention: null,
  /** Shows each standalone "@here" in rendered messages as a chip. */
  decorateHereChips: null,
});
