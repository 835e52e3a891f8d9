#!/usr/bin/python3
"""Starts a shell binary against a loopback stand-in of the hosted app and checks that it
works as installed: the page loads with the desktop globals (in the engine's web process
the system installed, with --web-process), a title command reaches the notification
server, and Ctrl+Q ends the process with status 0.

Run under a display and a bus of its own:
  xvfb-run -a dbus-run-session -- smoke.py --binary ROOT/usr/bin/brindel-desktop --port PORT
Prints "N passed, N failed".
"""
import argparse
import errno
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PAGE = b"""<!doctype html><html><head><title>Smoke</title></head><body><p>Smoke page</p><script>
addEventListener('load', () => {
  fetch('/loaded', {method: 'POST', body: JSON.stringify({
    desktop: window.__BRINDEL_DESKTOP__, version: window.__BRINDEL_DESKTOP_VERSION__})});
  document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify({title: 'Ana', body: 'hello from the package', tag: 'smoke'});
});
</script></body></html>"""

# The same fake notification service the end-to-end suite runs.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from brindel_e2e import NOTIFICATIONS_XML, processes  # noqa: E402


def serve(port, beacons):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            body = PAGE if self.path.split("?")[0] == "/app" else b"<!doctype html><title>other</title>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            data = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            beacons.append(json.loads(data or b"{}"))
            self.send_response(204)
            self.end_headers()

    try:
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    except OSError as err:
        if err.errno == errno.EADDRINUSE:
            sys.exit("port %d on 127.0.0.1 is in use (a demo or another test?): free it and run again" % port)
        raise
    httpd.daemon_threads = True
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


class Notifications:
    def __init__(self):
        self.calls = []
        self.conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        node = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
        self.conn.register_object("/org/freedesktop/Notifications", node.interfaces[0], self._call, None, None)
        owned = []
        Gio.bus_own_name_on_connection(self.conn, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                                       lambda *a: owned.append(True), None)
        wait_until(lambda: owned, 5, "owning the notification service name")

    def _call(self, conn, sender, path, iface, method, params, invocation):
        self.calls.append((method, params.unpack()))
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("smoke", "test", "1", "1.2")))
        elif method == "Notify":
            invocation.return_value(GLib.Variant("(u)", (len(self.calls),)))
        else:
            invocation.return_value(None)

    def notifies(self):
        return [args for (method, args) in self.calls if method == "Notify"]


def wait_until(cond, timeout, what):
    ctx = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while ctx.pending():
            ctx.iteration(False)
        value = cond()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out after %ds waiting for %s" % (timeout, what))


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=10).stdout.strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--wm-class", required=True, help="the desktop entry's StartupWMClass")
    ap.add_argument("--web-process", help="the engine's web process program the page must run in")
    opts = ap.parse_args()

    beacons = []
    httpd = serve(opts.port, beacons)
    bus = Notifications()
    home = tempfile.mkdtemp(prefix="brindel-smoke-home-")
    env = dict(os.environ, HOME=home, GDK_DEBUG="no-portals", XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
    log_path = os.path.join(home, "shell.log")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([opts.binary], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    passed, failed = 0, 0

    def check(name, fn):
        nonlocal passed, failed
        try:
            fn()
            passed += 1
            print("ok   " + name)
        except AssertionError as err:
            failed += 1
            print("FAIL %s: %s" % (name, err))

    def page_loaded():
        beacon = wait_until(lambda: beacons, 60, "the page's beacon")[0]
        assert beacon == {"desktop": True, "version": opts.version}, "globals in the page: %r" % beacon

    def web_process_runs():
        # Under the program started, with the engine's sandbox launcher in between.
        def web_processes():
            children = {}
            for pid, ppid, _, name in processes():
                children.setdefault(ppid, []).append((pid, name))
            found, todo = [], [proc.pid]
            while todo:
                for pid, name in children.get(todo.pop(), []):
                    todo.append(pid)
                    if name.startswith("WebKitWebProces"):
                        found.append(pid)
            return found

        pids = wait_until(web_processes, 30, "a WebKitWebProcess under the shell")
        runs = []
        for pid in pids:
            try:
                runs.append((pid, os.readlink("/proc/%d/exe" % pid), os.path.samefile("/proc/%d/exe" % pid,
                                                                                      opts.web_process)))
            except OSError as err:
                runs.append((pid, str(err), False))
        print("     web process: " + ", ".join("%d %s" % (pid, exe) for pid, exe, _ in runs))
        assert any(same for _, _, same in runs), "no web process runs %s: %r" % (opts.web_process, runs)

    def notification_posted():
        notify = wait_until(bus.notifies, 30, "a Notify call")[0]
        assert notify[3] == "Ana" and notify[4] == "hello from the package", "Notify(%r)" % (notify,)

    def window():
        return wait_until(lambda: xdotool("search", "--onlyvisible", "--name", "^Brindel$").split("\n")[0], 20,
                          "the main window")

    def window_matches_desktop_entry():
        # Launchers group the window under the desktop entry by this class.
        wm_class = subprocess.run(["xprop", "-id", window(), "WM_CLASS"], capture_output=True, text=True,
                                  timeout=10).stdout
        assert '"%s"' % opts.wm_class in wm_class, "window %s, desktop entry %s" % (wm_class.strip(), opts.wm_class)

    def quits_with_status_0():
        wid = window()
        xdotool("windowfocus", "--sync", wid)
        xdotool("key", "--clearmodifiers", "ctrl+q")
        try:
            code = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise AssertionError("the shell did not exit after Ctrl+Q") from None
        assert code == 0, "exit status %d" % code

    try:
        check("the page loads with the desktop globals", page_loaded)
        if opts.web_process:
            check("the page runs in the web process " + opts.web_process, web_process_runs)
        check("a title command reaches the notification server", notification_posted)
        check("the window's class is the desktop entry's", window_matches_desktop_entry)
        check("Ctrl+Q ends the process with status 0", quits_with_status_0)
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        httpd.shutdown()
        with open(log_path, "rb") as log:
            output = log.read().decode(errors="replace")
        shutil.rmtree(home, ignore_errors=True)
    if failed and output:
        sys.stdout.write("--- shell output ---\n" + output)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
