#!/usr/bin/python3
"""Zoom keys on the real window, the zoom kept from one run to the next, the keys an
editable field keeps, and spell checking (its marks, its suggestions in the context menu,
and the languages the user ticks there, kept from one run to the next)."""
import json
import os
import shutil
import tempfile

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from brindel_e2e import Suite, wait_until, x  # noqa: E402
from native_ui import choose, close_menus, context_menu, open_context_menu, sensitive, ticked  # noqa: E402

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


# A message box as the chat's: an editable element, one line of large black text on white.
EDITOR = """(() => {
  const field = document.createElement('div');
  field.id = 'editor';
  field.contentEditable = 'true';
  field.spellcheck = true;
  field.style.cssText = 'position:fixed;left:0;top:0;width:1200px;height:120px;margin:0;padding:8px;' +
    'border:0;outline:0;font:40px sans-serif;color:#000;background:#fff;caret-color:transparent;z-index:9;' +
    'white-space:pre';
  document.body.prepend(field);
  field.focus();
  return document.activeElement === field;
})()"""

# Each word of the editor with its box in the window: [word, left, top, right, bottom].
WORD_BOXES = """(() => {
  const boxes = [];
  const walk = document.createTreeWalker(document.getElementById('editor'), NodeFilter.SHOW_TEXT);
  for (let node = walk.nextNode(); node; node = walk.nextNode()) {
    for (const m of node.data.matchAll(/[^\\s\\u00a0]+/g)) {
      const range = document.createRange();
      range.setStart(node, m.index);
      range.setEnd(node, m.index + m[0].length);
      const r = range.getBoundingClientRect();
      boxes.push([m[0], Math.floor(r.left), Math.floor(r.top), Math.ceil(r.right), Math.ceil(r.bottom)]);
    }
  }
  return boxes;
})()"""


def editor_text(shell):
    return shell.run("document.getElementById('editor').textContent.replace(/\\u00a0/g, ' ')")


def type_words(shell, text):
    """Types `text` at the end of the editor, as a user does."""
    before = editor_text(shell)
    shell.focus()
    shell.run("(() => { const f = document.getElementById('editor'); f.focus(); const s = getSelection(); "
              "s.selectAllChildren(f); s.collapseToEnd(); return 1; })()")
    x("xdotool", "type", "--delay", "30", text)
    wait_until(lambda: editor_text(shell) == before + text, 15, lambda: "the typed text, not %r" % editor_text(shell))


def marked(shell):
    """The editor's words with the checker's red mark under them, read from the screen."""
    boxes = shell.run(WORD_BOXES)
    geometry = x("xdotool", "getwindowgeometry", "--shell", shell.wid)
    pos = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
    pixbuf = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), int(pos["X"]), int(pos["Y"]), 1216, 136)
    data, stride, channels = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    words = set()
    for word, left, top, right, bottom in boxes:
        red = 0
        for row in range(max(top, 0), min(bottom + 8, pixbuf.get_height())):
            for col in range(max(left, 0), min(right, pixbuf.get_width())):
                i = row * stride + col * channels
                if data[i] > 180 and data[i + 1] < 110 and data[i + 2] < 110:
                    red += 1
        if red > 5:
            words.add(word)
    return words


def word_center(shell, word):
    for name, left, top, right, bottom in shell.run(WORD_BOXES):
        if name == word:
            return (left + right) // 2, (top + bottom) // 2
    raise AssertionError("no %r in the editor" % word)


def spelling_languages(shell, at=(40, 40)):
    """Opens the editor's context menu, then its "Spelling Languages", and returns the ticks
    there by name."""
    items = open_context_menu(shell, at=at)
    assert "Spelling Languages" in items, "no Spelling Languages in the menu: %r" % sorted(items)
    choose(items["Spelling Languages"])
    return wait_until(lambda: (lambda now: now if now and len(now) > len(items) else None)(context_menu(shell)),
                      15, "the Spelling Languages submenu")


def kept_choice(t, home):
    path = os.path.join(home, ".local", "state", t.opts.app_id, "state.json")
    try:
        with open(path) as f:
            return json.load(f).get("spelling")
    except (FileNotFoundError, ValueError):
        return None


def quit(t, shell):
    shell.key("ctrl+q")
    assert shell.wait_exit() == 0
    t.bus.settle_after_exit(shell.pid)


GERMAN = "Deutsch (Deutschland)"
ENGLISH = "English (United States)"


@suite.check("on an English desktop, German ticked in a text field's menu: German words lose their marks and are "
             "taken from then on, and the choice comes back at the next start", shell=False)
def german_from_the_menu(t):
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    shell = t.start_shell(home=home)
    assert shell.run(EDITOR) is True
    type_words(shell, "Zeitung Fahrrad ")
    wait_until(lambda: marked(shell) == {"Zeitung", "Fahrrad"}, 15,
               lambda: "English marks under the German words (marked: %r)" % marked(shell))
    languages = spelling_languages(shell)
    print("     the languages offered: %r" % sorted(languages))
    assert GERMAN in languages and ENGLISH in languages, sorted(languages)
    assert ticked(languages[ENGLISH]) and not ticked(languages[GERMAN])
    choose(languages[GERMAN])
    wait_until(lambda: not marked(shell), 15, lambda: "the German words to lose their marks (%r)" % marked(shell))
    # Checked in German and English from now on: only the word of neither language is marked.
    type_words(shell, "Bahnhof hello xqzwvk ")
    wait_until(lambda: "xqzwvk" in marked(shell), 15, "a mark under the word of no language")
    assert marked(shell) == {"xqzwvk"}, marked(shell)
    assert kept_choice(t, home) == {"languages": ["en_US", "de_DE"]}, kept_choice(t, home)
    quit(t, shell)

    again = t.start_shell(home=home)
    assert again.run(EDITOR) is True
    type_words(again, "Schule hello Zeitunk ")
    wait_until(lambda: "Zeitunk" in marked(again), 15, "a mark under the misspelt German word")
    assert marked(again) == {"Zeitunk"}, marked(again)
    # The engine's own guesses for it are German ones.
    items = open_context_menu(again, at=word_center(again, "Zeitunk"))
    print("     menu on a misspelt German word: %r" % sorted(items))
    assert "Zeitung" in items, sorted(items)
    close_menus(again)
    languages = spelling_languages(again)
    assert ticked(languages[GERMAN]) and ticked(languages[ENGLISH]), "the ticks came back otherwise"
    close_menus(again)


@suite.check("a chosen dictionary that is gone: the locale's language again, the choice kept for its return",
             shell=False)
def chosen_dictionary_gone(t):
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    # The user's own dictionaries, where Enchant (and so the engine's checker) looks first: a
    # Swiss German one, made of the German dictionary's files, and one of a language the
    # locale data does not know.
    private = os.path.join(home, "enchant")
    os.makedirs(os.path.join(private, "hunspell"))
    for name in ("de_CH", "xq_ZZ"):
        for ext in (".aff", ".dic"):
            shutil.copyfile("/usr/share/hunspell/de_DE" + ext, os.path.join(private, "hunspell", name + ext))
    env = {"ENCHANT_CONFIG_DIR": private}
    swiss = "Deutsch (Schweiz)"
    shell = t.start_shell(home=home, env=env)
    assert shell.run(EDITOR) is True
    languages = spelling_languages(shell)
    # Shown by its name, underscore and all.
    assert "xq_ZZ" in languages, sorted(languages)
    choose(languages[swiss])
    wait_until(lambda: kept_choice(t, home) == {"languages": ["en_US", "de_CH"]}, 15, "Swiss German kept")
    languages = spelling_languages(shell)
    assert ticked(languages[swiss]) and ticked(languages[ENGLISH])
    choose(languages[ENGLISH])
    wait_until(lambda: kept_choice(t, home) == {"languages": ["de_CH"]}, 15, "English unticked")
    type_words(shell, "hello Schule xqzwvk ")
    wait_until(lambda: "xqzwvk" in marked(shell), 15, "a mark under the word of no language")
    assert marked(shell) == {"hello", "xqzwvk"}, "checked in Swiss German alone: %r" % marked(shell)
    # The one language ticked cannot be unticked.
    languages = spelling_languages(shell)
    assert ticked(languages[swiss]) and not sensitive(languages[swiss])
    close_menus(shell)
    quit(t, shell)

    for ext in (".aff", ".dic"):
        os.remove(os.path.join(private, "hunspell", "de_CH" + ext))
    again = t.start_shell(home=home, env=env)
    assert again.run(EDITOR) is True
    type_words(again, "hello Schule xqzwvk ")
    wait_until(lambda: "xqzwvk" in marked(again), 15, "a mark under the word of no language")
    assert marked(again) == {"Schule", "xqzwvk"}, "checked in the locale's English: %r" % marked(again)
    languages = spelling_languages(again)
    assert swiss not in languages, sorted(languages)
    assert ticked(languages[ENGLISH]) and not ticked(languages[GERMAN])
    close_menus(again)
    quit(t, again)
    assert kept_choice(t, home) == {"languages": ["de_CH"]}, kept_choice(t, home)


if __name__ == "__main__":
    suite.main()
