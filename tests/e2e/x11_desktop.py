"""A desktop on the test's X display as users have one: a window manager (openbox), the
keyboard layouts they choose (setxkbmap), and keys pressed by their position on the keyboard
(XTest), so the symbol a key gives is the active layout's and not the test tool's."""
import atexit
import os
import subprocess

from Xlib import X, XK  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

from brindel_e2e import wait_until, x  # noqa: E402


class WindowManager:
    """openbox on $DISPLAY for as long as this process runs."""

    def __init__(self):
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        atexit.register(self.close)
        wait_until(lambda: self.proc.poll() is not None or "window id" in x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                   15, "the window manager")
        if self.proc.poll() is not None:
            raise AssertionError("openbox exited with status %d" % self.proc.returncode)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Keyboard:
    """Presses keys by keycode on the display; `keycode` finds a key by what it gives in the
    layout active when asked."""

    def __init__(self):
        self.display = xdisplay.Display(os.environ["DISPLAY"])

    def keycode(self, name):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            raise AssertionError("no key gives %r in the active layout" % name)
        return code

    def layout(self, *args):
        """setxkbmap with `args`. The server tells clients of the new keymap as an event of
        their own: whoever relies on a client having it asks that client."""
        subprocess.run(["setxkbmap", *args], check=True)
        self.display.sync()

    def press(self, *codes):
        """Holds `codes` down in order and lets them go in reverse, as fingers do."""
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
            self.display.sync()
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
            self.display.sync()
