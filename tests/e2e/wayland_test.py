#!/usr/bin/python3
"""The end-to-end smoke under a Wayland compositor (weston, headless) with GDK_BACKEND=wayland:
start, a title command becomes a notification, a click brings the window forward and reaches
the page, the badge, a link to the URL opener, and quit. What X11 alone has (the urgency
hint) must cost nothing: no warning, no crash. Skips (status 77) when weston cannot start.
Weston makes no activation tokens (it has no xdg-activation): the browser's token for a
key press on a link is checked under a headless sway, which makes them.

Run inside `dbus-run-session` (no X display is needed or used)."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from brindel_e2e import SKIP, Suite, wait_until

suite = Suite("wayland")

SOCKET = "brindel-e2e-wayland"


def start_weston():
    """Starts weston headless in a runtime folder of its own; returns (process, folder), or
    exits with SKIP and the reason when it cannot."""
    weston = shutil.which("weston")
    if not weston:
        print("SKIP: weston is not installed (tools/bootstrap.sh test installs it)")
        sys.exit(SKIP)
    runtime = tempfile.mkdtemp(prefix="brindel-e2e-xdg-")
    os.chmod(runtime, 0o700)
    log = open(os.path.join(runtime, "weston.log"), "wb")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    proc = subprocess.Popen([weston, "--backend=headless-backend.so", "--socket=" + SOCKET, "--idle-time=0",
                             "--width=1600", "--height=1200"],
                            env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)
    socket_path = os.path.join(runtime, SOCKET)
    end = time.monotonic() + 20
    while not os.path.exists(socket_path):
        if proc.poll() is not None or time.monotonic() > end:
            stop_weston(proc, runtime, log)
            print("SKIP: weston did not start its headless compositor (status %s)" % proc.returncode)
            sys.exit(SKIP)
        time.sleep(0.05)
    return proc, runtime, log


def stop_weston(proc, runtime, log):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    log.close()
    shutil.rmtree(runtime, ignore_errors=True)


# A headless weston has no seat (no keyboard, no pointer), which GTK and WebKit complain
# about on their own, in the web process too; a desktop compositor always has one.
NO_SEAT = "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed"
# The web process runs in the engine's sandbox, where GTK takes its settings from the
# settings portal whatever GDK_DEBUG says; this session has no portal, a desktop has one.
SANDBOXED_NO_PORTAL = ("(WebKitWebProcess:", "Failed to read portal settings: ",
                       "org.freedesktop.portal.Desktop was not provided")


def quiet_output(shell):
    """Fails when the shell said anything but the headless compositor's missing seat: in
    particular nothing about what Wayland lacks (the urgency hint, X11 focus)."""
    with open(shell.log_path, errors="replace") as f:
        lines = [line for line in f.read().splitlines() if line.strip() and NO_SEAT not in line
                 and not all(part in line for part in SANDBOXED_NO_PORTAL)]
    log = "\n".join(lines)
    for word in ("WARNING", "CRITICAL", "urgency", "X11", "Gdk-", "Gtk-", "GLib-"):
        assert word not in log, "the shell's output mentions %s:\n%s" % (word, log)


@suite.check("the shell starts on the Wayland backend and its page gets the desktop globals")
def on_wayland(t):
    # The shell has no X display to fall back on (main() removed it), so a loaded page
    # means GTK runs on the compositor.
    globals_report = [r for r in t.server.of_kind("globals") if r.get("where") == "main"][0]
    assert globals_report["desktop"] is True and globals_report["version"] == t.opts.version, globals_report


@suite.check("title command -> notification; click -> the page's callback; badge; attention is quiet")
def notification_click_badge(t):
    bus, shell = t.bus, t.shell
    shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify(%s); 1"
              % json.dumps({"title": "On Wayland", "body": "hi", "tag": "wl-1"}))
    wait_until(lambda: len(bus.notifies()) == 1, 15, "Notify")
    args, nid = bus.notifies()[0]
    assert (args[0], args[3], args[4]) == ("Brindel", "On Wayland", "hi"), args
    bus.emit("ActionInvoked", "(us)", (nid, "default"))
    wait_until(lambda: [r for r in t.server.of_kind("click") if r.get("tag") == "wl-1"], 15,
               "the page's click callback")
    # The window was asked to come forward (unminimize, show, present). Without a seat no
    # window has the keyboard focus, so the compositor's answer is not observable here;
    # what is: the request neither ends the shell nor makes it complain (below).
    assert shell.proc.poll() is None, "the shell exited after the click"
    # A rising count: the badge, and the attention request X11 would show as urgency.
    shell.title("(4) unread")
    wait_until(lambda: (("application://%s.desktop" % t.opts.app_id, 4, True) in bus.badges), 15,
               lambda: "the badge 4 (have %r)" % bus.badges)
    shell.title("(6) more unread")
    wait_until(lambda: any(b[1] == 6 for b in bus.badges), 15, "the badge 6")
    assert shell.proc.poll() is None, "the shell exited"
    quiet_output(shell)


@suite.check("a link to another site goes to the URL opener, without a token nobody clicked for")
def link_to_opener(t):
    shell = t.shell
    url = "https://external.example/from-wayland?x=1"
    shell.run("window.open(%s); 1" % json.dumps(url))
    wait_until(lambda: ["1", url] in shell.opener_lines(), 15, "the opener launch")
    assert shell.activations()[url] == (None, None), shell.activations()


# sway refuses to run as root; it runs as this user, in a runtime folder of its own.
NOBODY = 65534


def start_sway():
    """Starts sway headless; returns (process, runtime folder, socket name). sway is one of
    the test's packages, so a sway that is missing or does not start fails the check."""
    sway = shutil.which("sway")
    assert sway and shutil.which("wtype"), "sway or wtype is not installed (tools/bootstrap.sh test installs them)"
    runtime = tempfile.mkdtemp(prefix="brindel-e2e-sway-")
    config = os.path.join(runtime, "config")
    with open(config, "w") as f:
        f.write("xwayland disable\noutput HEADLESS-1 resolution 1600x1200\n")
    os.chmod(config, 0o644)
    os.chown(runtime, NOBODY, NOBODY)
    os.chmod(runtime, 0o700)
    env = {"PATH": os.environ["PATH"], "HOME": runtime, "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
           "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
    log = open(os.path.join(runtime, "sway.log"), "wb")
    proc = subprocess.Popen(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", sway,
                             "-c", config], env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)

    def socket_name():
        if proc.poll() is not None:
            raise AssertionError("sway exited with status %d" % proc.returncode)
        names = [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        return names[0] if names else None
    try:
        name = wait_until(socket_name, 20, "sway's socket")
    except AssertionError:
        stop_weston(proc, runtime, log)
        raise
    return proc, runtime, log, name


@suite.check("a key press on a link hands the browser the compositor's activation token (sway); "
             "a launch nobody asked for gets none", shell=False)
def activation_token_on_sway(t):
    sway, runtime, log, name = start_sway()
    try:
        own = {"XDG_ACTIVATION_TOKEN": "token-of-the-shell-start", "DESKTOP_STARTUP_ID": "id-of-the-shell-start"}
        shell = t.start_shell(env=dict(own, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=name))
        external = "https://external.example/via-link?x=1"
        # The launch nobody asked for comes first: after a press, the engine may carry that
        # press's gesture into the page's callbacks for a while, and the page's own call
        # would then be the press's second launch, which the shell refuses.
        unasked = "https://unasked.example/wayland"
        shell.run("window.open(%s); 1" % json.dumps(unasked))
        wait_until(lambda: unasked in shell.activations(), 15,
                   lambda: "the launch nobody asked for (launches so far: %r)" % (shell.activations(),))
        assert shell.run("document.getElementById('external').focus(); document.activeElement.id") == "external"
        # A real key press, from a virtual keyboard the compositor adds to its seat. The
        # window binds that keyboard only once the seat says it has one, which may be after
        # the press: wtype waits a moment before it presses, and the press is repeated
        # until the launch is there.
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=name)

        presses = []

        def pressed():
            presses.append(subprocess.run(["wtype", "-s", "200", "-k", "Return"], env=env, timeout=10,
                                          capture_output=True).returncode)
            try:
                return wait_until(lambda: external in shell.activations(), 3, "the launch")
            except AssertionError:
                return False
        wait_until(pressed, 30, lambda: "a launch after Return on the focused link (wtype: %r)" % presses)
        print("     Return pressed %d time(s)" % len(presses))
        tokens = shell.activations()
        print("     in the openers' environments: %r" % tokens)
        xdg, startup_id = tokens[external]
        assert xdg and xdg == startup_id, "XDG_ACTIVATION_TOKEN %r, DESKTOP_STARTUP_ID %r" % (xdg, startup_id)
        assert xdg not in own.values(), "the launch got the shell's own token"
        assert tokens[unasked] == (None, None), "a launch nobody asked for had %r" % (tokens[unasked],)
        shell.stop()
    finally:
        stop_weston(sway, runtime, log)


@suite.check("quit: the end of the session (SIGTERM) ends the shell with status 0")
def quit_on_term(t):
    shell = t.shell
    shell.proc.send_signal(signal.SIGTERM)
    assert shell.wait_exit() == 0
    quiet_output(shell)


def main():
    # The shells the suite starts take this process's environment.
    weston, runtime, log = start_weston()
    os.environ.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=SOCKET, GDK_BACKEND="wayland")
    os.environ.pop("DISPLAY", None)
    try:
        suite.main()
    finally:
        stop_weston(weston, runtime, log)


if __name__ == "__main__":
    main()
