#!/usr/bin/python3
"""The shell's keys under other keyboard layouts, on a desktop with a window manager: with a
Russian layout active (beside a US one) Ctrl+Q, Ctrl+W and Ctrl+R are found by the key's
place in the Latin group, Ctrl+0 resets the zoom on AZERTY, and Caps Lock or Num Lock never
stop a shortcut."""
from brindel_e2e import Suite, wait_until  # noqa: E402
from x11_desktop import Keyboard, WindowManager  # noqa: E402

suite = Suite("keyboard_layouts")
wm = None
keyboard = None

# What the page's keys give, as the page sees them.
RECORD_KEYS = """(() => { window.__e2eKeys = [];
  window.addEventListener('keydown', (e) => window.__e2eKeys.push(e.key), true); return 1; })()"""
ZOOM = "window.__e2eWidth / window.innerWidth"


def us_keys(*names):
    """Keycodes of keys by what they give in the US layout."""
    keyboard.layout("-layout", "us")
    return [keyboard.keycode(name) for name in names]


def layout_active(shell, probe, expected, *args):
    """Makes `args` the layout and waits until the page sees `probe` give `expected`."""
    keyboard.layout(*args)
    shell.run(RECORD_KEYS)

    def seen():
        keyboard.press(probe)
        return shell.ask("window.__e2eKeys.slice()") and expected in shell.ask("window.__e2eKeys.slice()")
    wait_until(seen, 15, lambda: "the page to see %r from the layout %s" % (expected, " ".join(args)))


def reloads(shell, *codes):
    shell.run("window.__e2eMark = 'before'")
    keyboard.press(*codes)
    wait_until(lambda: shell.ask("window.__e2eMark === undefined") is True, 15,
               "the page to reload after keycodes %r" % (codes,))


@suite.check("AZERTY: Ctrl+0 (the key that gives à) resets the zoom")
def azerty_zoom_reset(t):
    shell = t.shell
    ctrl, zero, kp_add = us_keys("Control_L", "0", "KP_Add")
    shell.focus()
    width = shell.run("window.__e2eWidth = window.innerWidth")
    assert width > 500, width
    try:
        layout_active(shell, zero, "à", "-layout", "fr")
        keyboard.press(ctrl, kp_add)
        wait_until(lambda: abs((shell.ask(ZOOM) or 0) - 1.1) < 0.02, 10, "Ctrl+keypad + to zoom in")
        keyboard.press(ctrl, zero)
        wait_until(lambda: abs((shell.ask(ZOOM) or 0) - 1.0) < 0.02, 10,
                   lambda: "Ctrl+à to reset the zoom (have %s)" % shell.ask(ZOOM))
    finally:
        keyboard.layout("-layout", "us")


@suite.check("Russian beside US: Ctrl+R reloads, also with Caps Lock and Num Lock on")
def russian_reload(t):
    shell = t.shell
    ctrl, key_r, caps, num = us_keys("Control_L", "r", "Caps_Lock", "Num_Lock")
    shell.focus()
    try:
        layout_active(shell, key_r, "к", "-layout", "ru,us")
        reloads(shell, ctrl, key_r)
        keyboard.press(caps)
        keyboard.press(num)
        try:
            reloads(shell, ctrl, key_r)
        finally:
            keyboard.press(caps)
            keyboard.press(num)
    finally:
        keyboard.layout("-layout", "us")


def exits_with(t, key_name, what):
    shell = t.shell
    ctrl, key, = us_keys("Control_L", key_name)
    shell.focus()
    try:
        layout_active(shell, key, {"q": "й", "w": "ц"}[key_name], "-layout", "ru,us")
        keyboard.press(ctrl, key)
        status = shell.wait_exit(20)
        assert status == 0, "%s with the Russian layout: status %d" % (what, status)
    finally:
        keyboard.layout("-layout", "us")


@suite.check("Russian beside US: Ctrl+Q quits with status 0")
def russian_quit(t):
    exits_with(t, "q", "Ctrl+Q")


@suite.check("Russian beside US: Ctrl+W closes the window, status 0")
def russian_close(t):
    exits_with(t, "w", "Ctrl+W")


if __name__ == "__main__":
    wm = WindowManager()
    keyboard = Keyboard()
    suite.main()
