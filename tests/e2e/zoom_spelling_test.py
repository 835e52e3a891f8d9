#!/usr/bin/python3
"""Zoom keys on the real window, the zoom kept from one run to the next, the keys an
editable field keeps, and spell checking (its marks, and its suggestions in the context
menu)."""
import os
import tempfile

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from brindel_e2e import Suite, wait_until, x  # noqa: E402
from native_ui import choose, open_context_menu  # noqa: E402

suite = Suite("zoom_spelling")

# The words below are English: the shells of this group check in English whatever the
# locale of the machine running the tests (GLib reads LANGUAGE first).
os.environ["LANGUAGE"] = "en_US"

# The page's zoom as the page sees it: its layout viewport shrinks as the zoom grows.
ZOOM = "window.__e2eWidth / window.innerWidth"


def zoom_after(shell, combo, expected):
    shell.key(combo)
    wait_until(lambda: abs(shell.run(ZOOM) - expected) < 0.02, 10,
               lambda: "zoom %.2f after %s (have %.3f)" % (expected, combo, shell.run(ZOOM)))


def start_zoom(shell):
    width = shell.run("window.__e2eWidth = window.innerWidth")
    assert width > 1000, width


@suite.check("Ctrl+= / Ctrl++ / keypad + zoom in, Ctrl+- / keypad - out, Ctrl+0 resets, in steps")
def zoom_steps(t):
    shell = t.shell
    start_zoom(shell)
    for combo, level in [("ctrl+equal", 1.1), ("ctrl+plus", 1.25), ("ctrl+KP_Add", 1.5),
                         ("ctrl+minus", 1.25), ("ctrl+KP_Subtract", 1.1), ("ctrl+0", 1.0),
                         ("ctrl+minus", 0.9)]:
        zoom_after(shell, combo, level)


@suite.check("zoom stays between 0.5 and 3")
def zoom_bounds(t):
    shell = t.shell
    start_zoom(shell)
    for level in [0.9, 0.8, 0.75, 0.67, 0.5]:
        zoom_after(shell, "ctrl+minus", level)
    # One more step down is refused: a later zoom-in lands on the first step above 0.5.
    shell.key("ctrl+minus")
    zoom_after(shell, "ctrl+equal", 0.67)
    zoom_after(shell, "ctrl+0", 1.0)
    for level in [1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0]:
        zoom_after(shell, "ctrl+equal", level)
    shell.key("ctrl+equal")
    zoom_after(shell, "ctrl+minus", 2.5)


@suite.check("the zoom level comes back at the next start, and so does 100 % once reset", shell=False)
def zoom_comes_back(t):
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    shell = t.start_shell(home=home)
    start_zoom(shell)
    unzoomed = shell.run("window.__e2eWidth")
    zoom_after(shell, "ctrl+equal", 1.1)
    zoom_after(shell, "ctrl+equal", 1.25)
    shell.key("ctrl+q")
    assert shell.wait_exit() == 0

    again = t.start_shell(home=home)
    level = unzoomed / again.run("window.innerWidth")
    assert abs(level - 1.25) < 0.02, "the page starts at %.3f, not 1.25" % level
    again.run("window.__e2eWidth = %d" % unzoomed)
    zoom_after(again, "ctrl+0", 1.0)
    again.key("ctrl+q")
    assert again.wait_exit() == 0

    third = t.start_shell(home=home)
    level = unzoomed / third.run("window.innerWidth")
    assert abs(level - 1.0) < 0.02, "the page starts at %.3f, not 1" % level


@suite.check("in a text field: Ctrl+= zooms without typing; typing, Ctrl+A and Ctrl+Z reach the field")
def editable_field_keeps_its_keys(t):
    shell = t.shell
    start_zoom(shell)
    shell.run("""(() => {
      const field = document.createElement('textarea');
      field.id = 'field';
      document.body.prepend(field);
      window.__e2eKeys = [];
      window.addEventListener('keydown', (e) => window.__e2eKeys.push((e.ctrlKey ? 'ctrl+' : '') + e.key), true);
      field.focus();
      return document.activeElement === field;
    })()""")
    shell.focus()
    x("xdotool", "type", "--delay", "20", "hello")
    wait_until(lambda: shell.run("document.getElementById('field').value") == "hello", 10, "the typed text")
    zoom_after(shell, "ctrl+equal", 1.1)
    assert shell.run("document.getElementById('field').value") == "hello", "the zoom key typed something"
    shell.key("ctrl+a")
    wait_until(lambda: shell.run("(() => { const f = document.getElementById('field'); "
                                 "return [f.selectionStart, f.selectionEnd]; })()") == [0, 5], 10,
               "Ctrl+A to select the field's text")
    shell.key("ctrl+z")
    wait_until(lambda: "ctrl+z" in shell.run("window.__e2eKeys"), 10, "Ctrl+Z to reach the page")
    keys = shell.run("window.__e2eKeys")
    assert "ctrl+a" in keys, keys
    assert "ctrl+=" not in keys, "a zoom key reached the page: %r" % keys


# A text field at the top left of the page, large black text on white, so the red marks
# the engine draws under misspelt words are easy to find on the screen.
FIELD = """(() => {
  const field = document.createElement('textarea');
  field.id = 'spell';
  field.spellcheck = true;
  field.style.cssText = 'position:fixed;left:0;top:0;width:700px;height:160px;margin:0;padding:8px;' +
    'border:0;outline:0;font:48px sans-serif;color:#000;background:#fff;caret-color:transparent;z-index:9';
  document.body.prepend(field);
  field.focus();
  return document.activeElement === field;
})()"""


def red_pixels(shell):
    """Strongly red pixels in the field's area of the screen."""
    geometry = x("xdotool", "getwindowgeometry", "--shell", shell.wid)
    pos = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
    left, top = int(pos["X"]), int(pos["Y"])
    screen = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(screen, left, top, 700, 160)
    data, stride, channels = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    count = 0
    for row in range(pixbuf.get_height()):
        base = row * stride
        for col in range(pixbuf.get_width()):
            i = base + col * channels
            r, g, b = data[i], data[i + 1], data[i + 2]
            if r > 180 and g < 110 and b < 110:
                count += 1
    return count


def type_into_field(shell, text):
    shell.focus()
    x("xdotool", "type", "--delay", "30", text)
    wait_until(lambda: shell.run("document.getElementById('spell').value") == text, 15, "the typed text")


@suite.check("a misspelt word typed into a text field is marked; correct words are not")
def misspelt_word_marked(t):
    shell = t.shell
    assert shell.run(FIELD) is True
    # Correct words first: the field shows no red at all.
    type_into_field(shell, "hello world ")
    shell.run("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))")
    assert red_pixels(shell) == 0, "marks under correct words"
    shell.run("(() => { const f = document.getElementById('spell'); f.value = ''; f.focus(); return 1; })()")
    type_into_field(shell, "helo wrold ")
    wait_until(lambda: red_pixels(shell) > 20, 15, "red spelling marks under the misspelt words")


@suite.check("the context menu on a misspelt word offers suggestions and the editing items; "
             "a suggestion corrects the word")
def menu_spelling(t):
    shell = t.shell
    assert shell.run(FIELD) is True
    type_into_field(shell, "helo wrold ")
    wait_until(lambda: red_pixels(shell) > 20, 15, "red spelling marks under the misspelt words")
    # "wrold", in 48 px type after the field's 8 px padding: the second word of the line.
    items = open_context_menu(shell, at=(200, 40))
    print("     menu on a misspelt word: %r" % sorted(items))
    for wanted in ("world", "Ignore Spelling", "Learn Spelling", "Cut", "Copy", "Paste", "Select All"):
        assert wanted in items, "no %r in %r" % (wanted, sorted(items))
    assert not [n for n in items if "Window" in n or "Download" in n], sorted(items)
    choose(items["world"])
    wait_until(lambda: shell.run("document.getElementById('spell').value") == "helo world ", 15,
               lambda: "the corrected word, not %r" % shell.run("document.getElementById('spell').value"))


if __name__ == "__main__":
    suite.main()
