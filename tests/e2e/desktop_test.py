#!/usr/bin/python3
"""The window on screens as users have them, with a window manager (openbox) and a 32 px
panel at the top: on a small laptop's 1024x600 screen the first window fits the work area,
frame and all; the window comes back as it was left (size, position, maximised) from the
shell's state file, brought onto the screen present now when that is smaller; and a state
file that is missing, cut short, garbage or absurd is no trouble: the window opens as on a
first run and the file is replaced. The screen changes size as a monitor does (RandR)."""
import json
import os
import signal
import stat
import tempfile

from brindel_e2e import Suite, wait_until
from x11_desktop import Desktop, Panel, WindowManager, inside

suite = Suite("desktop")
desktop = None
PANEL = 32
SMALL = (1024, 600)
LARGE = (1600, 1200)


def state_file(t, home):
    return os.path.join(home, ".local", "state", t.opts.app_id, "state.json")


def on_screen(size):
    desktop.set_screen_size(*size)
    area = desktop.work_area()
    assert area == (0, PANEL, size[0], size[1] - PANEL), area
    return area


def framed(shell):
    """The window's outer rectangle once the window manager has framed and placed it."""
    return wait_until(lambda: desktop.frame(shell.wid), 15, "the window manager to frame the window")


def settled(shell, cond, what):
    """Waits until `cond(frame, size)` holds for the window, and returns (frame, size)."""
    def now():
        frame = desktop.frame(shell.wid)
        size = desktop.size(shell.wid)
        return (frame, size) if frame and cond(frame, size) else None
    return wait_until(now, 15, lambda: "%s (frame %r, size %r)" % (what, desktop.frame(shell.wid),
                                                                   desktop.size(shell.wid)))


def placed_at(shell, x, y, width, height):
    """Moves and resizes the window as a user dragging it would, and returns (frame, size)."""
    framed(shell)
    desktop.move_resize(shell.wid, x, y, width, height)
    # The frame follows the window: it is no wider or higher than a frame's sides.
    return settled(shell, lambda f, s: s == (width, height) and f[:2] == (x, y) and 0 <= f[2] - width <= 16
                   and 0 <= f[3] - height <= 64, "the window at %d,%d, %dx%d" % (x, y, width, height))


def kept_place(path):
    """The window's place in the shell's state file as ((x, y), (width, height)), or None."""
    try:
        window = read_state(path)["window"]
        return (window["x"], window["y"]), (window["width"], window["height"])
    except (OSError, ValueError, KeyError, TypeError):
        return None


def kept_maximised(path):
    try:
        return read_state(path)["window"]["maximized"] is True
    except (OSError, ValueError, KeyError, TypeError):
        return False


def taken_in(path, placed):
    """Waits until the shell keeps `placed` (frame, size) in its state file, written once
    changes settle: the shell has heard of the window's place and measured it."""
    frame, size = placed
    wait_until(lambda: kept_place(path) == (frame[:2], size), 15,
               lambda: "the shell to keep the window at %r, %r (it keeps %r)" % (frame[:2], size, kept_place(path)))


def quit(t, shell, how="ctrl+q"):
    if how == "ctrl+q":
        shell.key("ctrl+q")
    else:
        # The end of the session: the launcher hands SIGTERM on to the shell.
        os.kill(shell.proc.pid, signal.SIGTERM)
    assert shell.wait_exit() == 0
    t.bus.settle_after_exit(shell.pid)


def read_state(path):
    with open(path) as f:
        return json.load(f)


def quit_and_read(t, shell, path, how="ctrl+q"):
    quit(t, shell, how)
    return read_state(path)


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


@suite.check("on a 1024x600 screen with a 32 px panel the first window fits the work area, frame and all",
             shell=False)
def first_window_fits(t):
    area = on_screen(SMALL)
    shell = t.start_shell()
    frame = framed(shell)
    print("work area %r, the window's frame %r" % (area, frame))
    assert inside(frame, area), "the window %r reaches past the work area %r" % (frame, area)
    # Nearly as large as the work area: the configured 1280 x 860 does not fit.
    assert frame[2] >= SMALL[0] - 16 and frame[3] >= area[3] - 48, frame
    # Nor does its minimum height keep it from fitting.
    size = desktop.size(shell.wid)
    minimum = desktop.minimum_size(shell.wid)
    assert minimum[1] + (frame[3] - size[1]) <= area[3], "minimum %r with the frame %r" % (minimum, frame)


@suite.check("resized to 900x650, moved to 150,90 and quit, the window comes back there, that large", shell=False)
def comes_back_as_left(t):
    on_screen(LARGE)
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    shell = t.start_shell(home=home)
    left = placed_at(shell, 150, 90, 900, 650)
    quit(t, shell)

    again = t.start_shell(home=home)
    back = settled(again, lambda f, s: True, "the window again")
    assert back == left, "left at %r, back at %r" % (left, back)
    path = state_file(t, home)
    kept = read_state(path)
    assert (kept["window"]["width"], kept["window"]["height"]) == (900, 650), kept
    assert mode(path) == 0o600 and mode(os.path.dirname(path)) == 0o700, (oct(mode(path)),)


@suite.check("quit maximised (by the end of the session), it comes back maximised, and unmaximised as it was",
             shell=False)
def comes_back_maximised(t):
    on_screen(LARGE)
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    path = state_file(t, home)
    shell = t.start_shell(home=home)
    normal = placed_at(shell, 100, 80, 800, 600)
    # The server has the window there; the shell hears of it in an event it may not have
    # handled yet, and once the window is maximised there is nothing left to ask where it
    # was. A user lets go of the window before reaching for the maximise button.
    taken_in(path, normal)
    desktop.set_maximized(shell.wid, True)
    wait_until(lambda: desktop.maximized(shell.wid), 10, "the window to be maximised")
    quit(t, shell, how="sigterm")
    assert kept_place(path) == (normal[0][:2], normal[1]), (normal, read_state(path))

    again = t.start_shell(home=home)
    wait_until(lambda: desktop.maximized(again.wid), 15, "the window to come back maximised")
    assert read_state(path)["window"]["maximized"] is True
    desktop.set_maximized(again.wid, False)
    settled(again, lambda f, s: (f, s) == normal, "the window to go back to %r" % (normal,))


@suite.check("moved and maximised while the shell is too busy to hear of it, the shell never keeps the maximised "
             "place as the window's own", shell=False)
def busy_while_maximised(t):
    on_screen(LARGE)
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    path = state_file(t, home)
    shell = t.start_shell(home=home)
    before = placed_at(shell, 100, 80, 800, 600)
    taken_in(path, before)
    # As on a machine too loaded to run the shell: the window manager moves and maximises
    # the window meanwhile, and the shell hears of both only afterwards, when the server
    # already has the window maximised.
    moved = ((300, 200), (900, 650))
    os.kill(shell.pid, signal.SIGSTOP)
    try:
        desktop.move_resize(shell.wid, *moved[0], *moved[1])
        settled(shell, lambda f, s: (f[:2], s) == moved, "the window at %r" % (moved,))
        desktop.set_maximized(shell.wid, True)
        wait_until(lambda: desktop.maximized(shell.wid), 10, "the window to be maximised")
        maximised = framed(shell)
    finally:
        os.kill(shell.pid, signal.SIGCONT)
    # The shell has handled the move once it keeps the maximised state that came after it.
    wait_until(lambda: kept_maximised(path), 15, lambda: "the shell to keep the window maximised (%r)" % (read_state(path),))
    kept = kept_place(path)
    print("before %r, moved to %r, maximised %r; kept %r" % (before, moved, maximised, kept))
    # The move is a place of its own, should the window manager have said where in its event;
    # the place before it is the one the shell saw last. Never the maximised one.
    assert kept in ((before[0][:2], before[1]), moved), kept
    quit(t, shell, how="sigterm")
    assert kept_place(path) == kept, (kept, read_state(path))


@suite.check("left on a larger screen, the window comes back whole on the smaller one present now", shell=False)
def brought_onto_this_screen(t):
    on_screen(LARGE)
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    shell = t.start_shell(home=home)
    placed_at(shell, 650, 500, 900, 650)
    quit(t, shell)
    area = on_screen(SMALL)
    again = t.start_shell(home=home)
    frame, size = settled(again, lambda f, s: True, "the window")
    print("on the smaller screen: frame %r, size %r" % (frame, size))
    assert inside(frame, area), "the window %r reaches past the work area %r" % (frame, area)
    assert size[0] == 900, "the width fits and stays: %r" % (size,)
    again.stop()
    t.bus.settle_after_exit(again.pid)

    # Kept by hand, beyond any screen, and with a size that fits.
    for kept in ({"width": 1800, "height": 1100, "x": 5000, "y": 4000, "maximized": False},
                 {"width": 500, "height": 400, "x": -5000, "y": 50, "maximized": False}):
        other = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
        path = state_file(t, other)
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            json.dump({"window": kept}, f)
        shell = t.start_shell(home=other)
        frame, size = settled(shell, lambda f, s: True, "the window")
        assert inside(frame, area), "kept %r: the window %r reaches past the work area %r" % (kept, frame, area)
        if kept["width"] == 500:
            # On this screen the minimum height is the work area's.
            assert size[0] == 500, size
        shell.stop()
        t.bus.settle_after_exit(shell.pid)


BAD_FILES = [
    ("cut short", b'{\n  "window": {"width": 700, "height": 42'),
    ("garbage", bytes(range(256)) * 8),
    ("absurd", json.dumps({"window": {"width": 10 ** 12, "height": -3, "x": "left", "y": 10 ** 30,
                                      "maximized": "yes", "frame": [1, 2]},
                           "zoom": 1e308, "downloads": {"file": "/etc/passwd"},
                           "spelling": {"languages": ["../../etc/passwd", 7, "de DE"]}}).encode()),
    ("nested deep", b"[" * 100000 + b"]" * 100000),
    ("an array", b"[1, 2, 3]\n"),
    ("empty", b""),
    # No file to read at all: a reader that waited for a writer would never start.
    ("a FIFO", None),
]


@suite.check("a state file cut short, garbage, absurd or empty, or none: the window opens as on a first run, and "
             "the file is replaced", shell=False)
def bad_state_files(t):
    area = on_screen(SMALL)
    for what, content in BAD_FILES + [("missing", None)]:
        home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
        path = state_file(t, home)
        if what == "a FIFO":
            os.makedirs(os.path.dirname(path))
            os.mkfifo(path, 0o600)
        elif content is not None:
            os.makedirs(os.path.dirname(path))
            with open(path, "wb") as f:
                f.write(content)
        shell = t.start_shell(home=home)
        frame = framed(shell)
        assert inside(frame, area), "%s: the window %r reaches past the work area %r" % (what, frame, area)
        assert shell.run("window.innerWidth") >= 900, what  # at 100 %, in a window 1016 wide
        kept = quit_and_read(t, shell, path)
        assert sorted(kept) == ["window"] and kept["window"]["maximized"] is False, (what, kept)
        assert stat.S_ISREG(os.stat(path).st_mode) and mode(path) == 0o600, (what, oct(os.stat(path).st_mode))


@suite.check("XDG_STATE_HOME names the folder the state file goes in", shell=False)
def state_home(t):
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    elsewhere = os.path.join(home, "state-elsewhere")
    shell = t.start_shell(home=home, env={"XDG_STATE_HOME": elsewhere})
    framed(shell)
    kept = quit_and_read(t, shell, os.path.join(elsewhere, t.opts.app_id, "state.json"))
    assert "window" in kept, kept
    assert not os.path.exists(state_file(t, home))


if __name__ == "__main__":
    WindowManager()
    desktop = Desktop()
    Panel(PANEL).wait_reserved(desktop)
    suite.main()
