// The channel-wide mention "@here": offered in the page's mention list (or in a popover
// of its own when the page shows none) while the user types an "@" query that matches
// it, inserted at the caret, and shown as a chip in rendered messages.
const el = desktop.el;

const HERE_POPOVER_ID = 'brindel-here-fallback-popover';
const HERE_BUTTON_SELECTOR = '#' + HERE_POPOVER_ID + ' button';
// A dismissal by Escape holds while the same query stands at the same place.
let dismissedQuery = null;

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
      if (!desktop.hasStandaloneHere(node.data)) {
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

// A key release may move the caret into or out of a query without changing the document,
// so it runs the loop too. Enter or Tab picks the offered "@here" instead of sending;
// Escape dismisses the popover.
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

desktop.scanMentionElements = scanMentionElements;
desktop.syncHereMention = syncHereMentionInPopovers;
desktop.decorateHereChips = decorateHereChipsInMessages;
