"""A desktop on the test's X display as users have one: a window manager (openbox), a panel
that takes its strip of the screen, the keyboard layouts they choose (setxkbmap), and keys
pressed by their position on the keyboard (XTest), so the symbol a key gives is the active
layout's and not the test tool's. The window manager's view of a window (its frame, its
state, the work area) is read as a pager reads it, from the EWMH properties."""
import atexit
import os
import shlex
import shutil
import subprocess
import tempfile

from Xlib import X, XK, Xatom  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.ext import randr, xtest  # noqa: E402
from Xlib.protocol import event  # noqa: E402

from brindel_e2e import wait_until  # noqa: E402


class WindowManager:
    """openbox on $DISPLAY for as long as this process runs, once it handles what clients ask.

    openbox owns the screen (_NET_SUPPORTING_WM_CHECK) well before its event loop runs; a
    request that reaches it meanwhile, a window being mapped, may be read off the connection
    while it adopts the windows already there and then wait unhandled until some later event
    wakes it, which none may. Its --startup command runs once all of that is over."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="openbox-")
        ready = os.path.join(self.folder, "ready")
        self.proc = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + shlex.quote(ready)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        atexit.register(self.close)
        wait_until(lambda: self.proc.poll() is not None or os.path.exists(ready), 15,
                   "the window manager to finish starting")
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
        shutil.rmtree(self.folder, ignore_errors=True)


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


class Panel:
    """A panel stand-in: a dock window along the top of the screen, `height` pixels high and
    as wide as any screen, that reserves its strip (_NET_WM_STRUT_PARTIAL) as desktop panels
    do, so the window manager's work area leaves it out."""

    def __init__(self, height):
        self.display = xdisplay.Display(os.environ["DISPLAY"])
        screen = self.display.screen()
        width = 8192  # the window manager cuts the strip to the screen, whatever its size
        self.window = screen.root.create_window(0, 0, width, height, 0, screen.root_depth,
                                                background_pixel=screen.black_pixel)
        self.height = height
        atom = self.display.intern_atom
        self.window.change_property(atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32, [atom("_NET_WM_WINDOW_TYPE_DOCK")])
        # left, right, top, bottom, then the start and end of each strip along its edge.
        self.window.change_property(atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                                    [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])
        self.window.change_property(atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, height, 0])
        self.window.set_wm_name("panel")
        self.window.map()
        self.display.sync()
        atexit.register(self.close)

    def wait_reserved(self, desktop, timeout=15):
        """Waits until the window manager's work area leaves the panel's strip out."""
        return wait_until(lambda: (desktop.work_area() or (0, 0))[1] == self.height and desktop.work_area(), timeout,
                          lambda: "the window manager to leave the panel out of the work area (%r)" % (desktop.work_area(),))

    def close(self):
        try:
            self.window.destroy()
            self.display.sync()
        except Exception:  # noqa: BLE001 - the display may be gone already
            pass


class Desktop:
    """What the window manager says about the screen and a window, and the screen's size,
    which it changes as plugging in another monitor does (RandR)."""

    def __init__(self):
        self.display = xdisplay.Display(os.environ["DISPLAY"])
        self.root = self.display.screen().root

    def screen_size(self):
        resources = randr.get_screen_resources(self.root)
        info = randr.get_crtc_info(self.display, resources.crtcs[0], resources.config_timestamp)
        return info.width, info.height

    def set_screen_size(self, width, height):
        """Makes the one monitor `width` by `height` (at most the size the server started with)
        and waits until the window manager's work area follows."""
        if self.screen_size() == (width, height):
            return
        resources = randr.get_screen_resources(self.root)
        output, crtc = resources.outputs[0], resources.crtcs[0]
        mode = next((m.id for m in resources.modes if (m.width, m.height) == (width, height)), None)
        if mode is None:
            name = "%dx%d" % (width, height)
            mode = randr.create_mode(self.root, dict(
                id=0, width=width, height=height, dot_clock=0, h_sync_start=0, h_sync_end=0, h_total=width,
                h_skew=0, v_sync_start=0, v_sync_end=0, v_total=height, name_length=len(name), flags=0), name).mode
            randr.add_output_mode(self.display, output, mode)
        old_width, old_height = self.screen_size()
        millimetres = (width * 254 // 960, height * 254 // 960)
        # The screen holds the monitor at every step: it grows first, or shrinks last.
        if width * height > old_width * old_height:
            randr.set_screen_size(self.root, width, height, *millimetres)
        randr.set_crtc_config(self.display, crtc, resources.config_timestamp, 0, 0, mode, randr.Rotate_0, [output])
        if width * height <= old_width * old_height:
            randr.set_screen_size(self.root, width, height, *millimetres)
        self.display.sync()
        wait_until(lambda: (self.work_area() or (0, 0, 0, 0))[2] == width, 15,
                   lambda: "the work area to follow the screen to %dx%d (%r)" % (width, height, self.work_area()))

    def _property(self, window, name):
        self.display.sync()
        value = window.get_full_property(self.display.intern_atom(name), X.AnyPropertyType)
        return list(value.value) if value else None

    def work_area(self):
        """The work area of the current desktop as (x, y, width, height)."""
        area = self._property(self.root, "_NET_WORKAREA")
        return tuple(area[:4]) if area else None

    def _window(self, wid):
        return self.display.create_resource_object("window", int(wid))

    def frame(self, wid):
        """The window's outer rectangle (its frame included) as (x, y, width, height), or None
        while the window manager has not framed it."""
        window = self._window(wid)
        extents = self._property(window, "_NET_FRAME_EXTENTS")
        if not extents:
            return None
        left, right, top, bottom = extents
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x - left, -origin.y - top, geometry.width + left + right, geometry.height + top + bottom)

    def size(self, wid):
        """The window's own size, without the frame."""
        geometry = self._window(wid).get_geometry()
        return geometry.width, geometry.height

    def minimum_size(self, wid):
        """The smallest size the window lets the window manager give it."""
        hints = self._window(wid).get_wm_normal_hints()
        return hints.min_width, hints.min_height

    def states(self, wid):
        names = self._property(self._window(wid), "_NET_WM_STATE") or []
        return {self.display.get_atom_name(atom) for atom in names}

    def maximized(self, wid):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= self.states(wid)

    def set_maximized(self, wid, on):
        """Asks the window manager to maximise the window (or not), as a title bar's button does."""
        atom = self.display.intern_atom
        message = event.ClientMessage(window=self._window(wid), client_type=atom("_NET_WM_STATE"),
                                      data=(32, [1 if on else 0, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                                 atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.display.sync()

    def move_resize(self, wid, x, y, width, height):
        """Moves the window's frame to x, y and makes the window width by height, as a user
        dragging it would (a pager's _NET_MOVERESIZE_WINDOW with north-west gravity)."""
        atom = self.display.intern_atom
        # Gravity 1 (north-west); x, y, width and height given; source 2: a pager, the user.
        flags = 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12)
        message = event.ClientMessage(window=self._window(wid), client_type=atom("_NET_MOVERESIZE_WINDOW"),
                                      data=(32, [flags, x, y, width, height]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.display.sync()


def inside(rect, area):
    """Whether rectangle `rect` lies wholly within `area` (both as x, y, width, height)."""
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah
