#!/usr/bin/python3
"""The shell speaks the user's language: under a German locale the bar above the page, its
button, the heading and buttons of a page's dialog and the notice of a download are German
(the shell's own catalogs, built beside it); a language it has no catalog for keeps the
English words. The locales are compiled for this test alone (LOCPATH), so the machine needs
none installed."""
import os
import subprocess
import tempfile

from brindel_e2e import Suite, wait_until, x  # noqa: E402
from native_ui import choose, close_menus, context_menu, dialogs, info_bar, open_context_menu, ticked  # noqa: E402

suite = Suite("language")
_locales = None


def locales():
    """A folder of compiled locales: de_DE.UTF-8 and ru_RU.UTF-8."""
    global _locales
    if _locales is None:
        _locales = tempfile.mkdtemp(prefix="brindel-e2e-locales-")
        for name in ("de_DE", "ru_RU"):
            done = subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(_locales, name + ".UTF-8")],
                                  capture_output=True, text=True)
            # localedef warns (status 1) about things it still compiles; only a missing file is fatal.
            if not os.path.isdir(os.path.join(_locales, name + ".UTF-8")):
                raise AssertionError("localedef %s failed (the locales package?): %s" % (name, done.stderr))
    return _locales


def in_language(lang, language):
    return {"LOCPATH": locales(), "LANG": lang, "LANGUAGE": language, "LC_ALL": None, "LC_MESSAGES": None}


def bar_of_unreachable_chat(t, env, headline):
    """The bar of a shell started while the server is away; the engine's own reason is in
    the user's language too (GLib's catalogs), so the bar is known by the shell's headline."""
    t.server.go_down(counted=True)
    try:
        shell = t.start_shell(env=env, wait=False)
        return wait_until(lambda: (bar := info_bar(shell.pid)) and bar.text.startswith(headline) and bar, 30,
                          lambda: "the bar of an unreachable chat: %r" % info_bar(shell.pid))
    finally:
        t.server.go_up()


@suite.check("German: the bar, its button, a dialog's heading and buttons, a download's notice", shell=False)
def german(t):
    env = in_language("de_DE.UTF-8", "de")
    shell = t.start_shell(env=env)
    bus = t.bus
    # A page's confirm: the shell's window, named after the page, with German buttons.
    shell.run("setTimeout(() => { window.__e2eAnswer = confirm('Nachricht löschen?'); }, 0); 1")
    found = wait_until(lambda: dialogs(shell), 15, "the confirm dialog")
    wid, name = found[0]
    host = t.opts.origin.split("//", 1)[1]
    assert name == host + " meldet", name
    x("xdotool", "windowfocus", "--sync", wid)
    x("xdotool", "key", "Escape")
    wait_until(lambda: shell.ask("window.__e2eAnswer") is False, 15, "the confirm to be answered")
    # A download's notice.
    shell.run("document.getElementById('download').click(); 1")
    wait_until(lambda: [a for (a, _) in bus.notifies() if a[3] == "report.txt heruntergeladen"], 20,
               lambda: "the German notice of the download: %r" % [a[3] for (a, _) in bus.notifies()])
    # The bar, while the chat cannot be reached (a second start, with the server away).
    shell.stop()
    bar = bar_of_unreachable_chat(t, env, "Brindel kann den Chat nicht erreichen.")
    assert "Neuer Versuch" in bar.text, bar
    assert "Jetzt versuchen" in bar.buttons, bar


@suite.check("German: a text field's menu offers the spelling languages, German ticked, as the locale's", shell=False)
def german_spelling_menu(t):
    shell = t.start_shell(env=in_language("de_DE.UTF-8", "de"))
    shell.run("""(() => { const f = document.createElement('textarea'); f.id = 'field';
                 f.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:100px;z-index:9';
                 document.body.prepend(f); f.focus(); return 1; })()""")
    items = open_context_menu(shell, "document.getElementById('field')")
    title = "Sprachen der Rechtschreibprüfung"
    assert title in items, sorted(items)
    choose(items[title])
    languages = wait_until(lambda: (now := context_menu(shell)) and "Deutsch (Deutschland)" in now and now, 15,
                           "the spelling languages")
    assert ticked(languages["Deutsch (Deutschland)"]), "the locale's German is not ticked"
    assert not ticked(languages["English (United States)"])
    close_menus(shell)


@suite.check("a language without a catalog keeps the English words", shell=False)
def no_catalog(t):
    bar = bar_of_unreachable_chat(t, in_language("ru_RU.UTF-8", "ru"), "Brindel cannot reach the chat.")
    assert "Trying again" in bar.text, bar
    assert "Try now" in bar.buttons, bar


if __name__ == "__main__":
    suite.main()
