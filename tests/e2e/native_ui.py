"""Reads the shell's own widgets (the bar above the page, the page's dialogs) as a user
and a screen reader meet them: the bar through the accessibility tree, whose extents also
say where to click; the dialogs as windows of the shell on the display. Nothing here needs
a hook in the product."""
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from brindel_e2e import main_loads, wait_until, x  # noqa: E402

# Where the page's own tree starts: the bar is never inside it.
_PAGE_ROLES = {Atspi.Role.DOCUMENT_WEB, Atspi.Role.DOCUMENT_FRAME}


def _application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # noqa: BLE001 - an application that went away meanwhile
            continue
    return None


def _walk(node, depth=0):
    yield node
    if depth > 40 or node.get_role() in _PAGE_ROLES:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from _walk(child, depth + 1)


def _showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


class Bar:
    """What the bar above the page shows: its text and its buttons by name."""

    def __init__(self, text, buttons):
        self.text = text
        self.buttons = buttons

    def __repr__(self):
        return "Bar(%r, buttons=%r)" % (self.text, sorted(self.buttons))


def info_bar(pid):
    """The bar above the page of shell `pid` while it shows, else None."""
    app = _application(pid)
    if app is None:
        return None
    # Fresh answers: the bar's text changes every second.
    app.clear_cache()
    try:
        for node in _walk(app):
            if node.get_role() == Atspi.Role.INFO_BAR and _showing(node):
                labels = [n.get_name() for n in _walk(node) if n.get_role() == Atspi.Role.LABEL and _showing(n)]
                buttons = {n.get_name(): n for n in _walk(node)
                           if n.get_role() == Atspi.Role.PUSH_BUTTON and _showing(n)}
                return Bar(" ".join(label for label in labels if label), buttons)
    except GLib.Error:
        return None  # the tree changed under the walk: ask again
    return None


def center(node):
    """The point on the screen in the middle of `node`."""
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def dialogs(shell):
    """The windows the shell shows besides its main window, as (window id, name) pairs."""
    found = []
    for wid in x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(shell.pid)).split():
        if wid != shell.wid:
            found.append((wid, x("xdotool", "getwindowname", wid)))
    return found


def press(shell, combo):
    """Presses `combo` in the shell's main window without asking the page anything (a page
    that loops, or waits on a dialog, answers nothing)."""
    x("xdotool", "windowfocus", "--sync", shell.wid)
    x("xdotool", "key", "--clearmodifiers", combo)


def reload_by_f5(t, while_=""):
    """Presses F5 in a page that may answer nothing and waits up to 10 s for the app page to
    load again; prints how long that took (`while_` says what the page was doing)."""
    loads = len(main_loads(t))
    pressed = time.monotonic()
    press(t.shell, "F5")
    wait_until(lambda: len(main_loads(t)) > loads, 10, "the app page after F5" + while_)
    print("the app page was back %.1f s after F5%s" % (time.monotonic() - pressed, while_))


# Plain items, ticks, and the items that open a submenu.
_ITEM_ROLES = {Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM, Atspi.Role.MENU}


def _menu_items(node, depth=0):
    """The menu items showing at or below `node`. The page's own tree holds none, but the
    engine's popup menu hangs from the web view, so documents are skipped, not stopped at."""
    if depth > 40:
        return
    role = node.get_role()
    if role in _ITEM_ROLES and _showing(node):
        yield node
    if role in _PAGE_ROLES and depth > 0:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from _menu_items(child, depth + 1)


def context_menu(shell):
    """The items of the context menu shell `shell` shows, as {name: node}, or None while it
    shows none."""
    app = _application(shell.pid)
    if app is None:
        return None
    app.clear_cache()
    try:
        items = {n.get_name(): n for n in _menu_items(app)}
    except GLib.Error:
        return None  # the tree changed under the walk: ask again
    return items or None


def open_context_menu(shell, element_js=None, at=None):
    """Right-clicks in the middle of the element `element_js` evaluates to (in the page or a
    frame of its origin), or at the point `at` of the window, and returns the menu's items
    once they show."""
    if at is None:
        at = shell.run("""(() => { const el = %s; const r = el.getBoundingClientRect();
            let x = r.left + r.width / 2, y = r.top + r.height / 2;
            for (let w = el.ownerDocument.defaultView; w.frameElement; w = w.parent) {
              const f = w.frameElement.getBoundingClientRect(); x += f.left; y += f.top;
            }
            return [Math.round(x), Math.round(y)]; })()""" % element_js)
    x("xdotool", "windowraise", shell.wid)
    x("xdotool", "mousemove", "--window", shell.wid, str(at[0]), str(at[1]))
    x("xdotool", "click", "3")
    return wait_until(lambda: context_menu(shell), 15, "the context menu")


def ticked(item):
    """Whether a menu's tick shows ticked."""
    return item.get_state_set().contains(Atspi.StateType.CHECKED)


def sensitive(item):
    """Whether a menu item can be chosen."""
    return item.get_state_set().contains(Atspi.StateType.SENSITIVE)


def close_menus(shell):
    """Closes the open menus as a user does, with Escape, until none shows."""
    def closed():
        if context_menu(shell) is None:
            return True
        x("xdotool", "key", "Escape")
        return False
    wait_until(closed, 15, "the menus to close")


def choose(item):
    """Clicks a menu item where it shows, as a user does."""
    px, py = center(item)
    x("xdotool", "mousemove", str(px), str(py))
    x("xdotool", "click", "1")
