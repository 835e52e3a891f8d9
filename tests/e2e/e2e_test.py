#!/usr/bin/python3
"""End-to-end tests of the real shell binary.

Runs inside `xvfb-run -a dbus-run-session`: this process owns a fake
org.freedesktop.Notifications server on the session bus, records the launcher badge
signals, serves the pages of the app origin on loopback, and drives each page through a
small command loop (the page polls /next for a script, runs it, and posts the result to
/report). Prints "N passed, N failed".
"""
import argparse
import http.server
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

DRIVER_JS = r"""
<script>
(function () {
  const post = (body) => fetch('/report', {method: 'POST', body: JSON.stringify(body)});
  window.__e2eReport = post;
  async function loop() {
    for (;;) {
      let code = '';
      try { code = await (await fetch('/next')).text(); } catch (e) { await new Promise(r => setTimeout(r, 200)); continue; }
      if (!code) continue;
      let reply;
      try { reply = {result: await (0, eval)(code)}; } catch (e) { reply = {error: String(e)}; }
      await post(Object.assign({kind: 'result'}, reply));
    }
  }
  loop();
})();
</script>
"""

APP_PAGE = """<!doctype html>
<html><head><title>Start</title>
<script>
fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'globals', where: 'main',
  desktop: window.__BRINDEL_DESKTOP__, version: window.__BRINDEL_DESKTOP_VERSION__,
  origin: window.__BRINDEL_APP_ORIGIN__, location: window.location.origin})});
window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__ = (tag) =>
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'click', tag})});
</script>
%DRIVER%
</head><body>
<a id="http" href="http://localhost:%PORT%/elsewhere?x=1">http</a>
<a id="mailto" href="mailto:team@example.org?subject=Hi">mail</a>
<a id="userinfo" href="https://user:pw@external.example/secret">userinfo</a>
<a id="blank" target="_blank" href="https://external.example/blank-target">blank</a>
<a id="download" download="report.txt" href="/files/report.txt">download</a>
<a id="external" href="https://external.example/via-link?x=1">external</a>
<a id="attachment-download" download href="/storage/v1/object/sign/files/attachments/42-minutes.txt?token=t">minutes</a>
<iframe src="/frame"></iframe>
</body></html>
"""

FRAME_PAGE = """<!doctype html><html><head><script>
fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'globals', where: 'frame',
  desktop: typeof window.__BRINDEL_DESKTOP__, version: typeof window.__BRINDEL_DESKTOP_VERSION__,
  origin: typeof window.__BRINDEL_APP_ORIGIN__})});
</script></head><body>frame</body></html>"""

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""

PATH = "/org/freedesktop/Notifications"
FOCUS_SINK = None
IFACE = "org.freedesktop.Notifications"


class Server:
    def __init__(self, port):
        self.reports = []
        self.commands = queue.Queue()
        self.lock = threading.Lock()
        self.app_page = APP_PAGE.replace("%DRIVER%", DRIVER_JS).replace("%PORT%", str(port))
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle(self):
                # The shell drops its long-poll connections when it exits.
                try:
                    super().handle()
                except (BrokenPipeError, ConnectionResetError):
                    pass

            def send(self, body, ctype="text/html; charset=utf-8"):
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                path = self.path.split("?")[0]
                if path == "/app":
                    self.send(outer.app_page)
                elif path == "/frame":
                    self.send(FRAME_PAGE)
                elif path == "/storage/v1/object/sign/files/attachments/42-minutes.txt":
                    self.send("minutes\n", "text/plain")
                elif path == "/files/report.txt":
                    self.send("report body\n", "text/plain")
                elif path == "/next":
                    try:
                        code = outer.commands.get(timeout=1.0)
                    except queue.Empty:
                        code = ""
                    self.send(code, "text/plain")
                else:
                    self.send("<!doctype html><title>page</title>" + path)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                with outer.lock:
                    outer.reports.append(json.loads(body or b"{}"))
                self.send("", "text/plain")

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def of_kind(self, kind):
        with self.lock:
            return [r for r in self.reports if r.get("kind") == kind]

    def reset(self):
        with self.lock:
            self.reports.clear()
        while not self.commands.empty():
            self.commands.get_nowait()


class Bus:
    """The fake notification server and a recorder of launcher badge signals."""

    def __init__(self):
        self.conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.calls = []
        self.next_id = 1
        self.badges = []
        node = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
        self.conn.register_object(PATH, node.interfaces[0], self._on_call, None, None)
        owned = []
        Gio.bus_own_name_on_connection(self.conn, IFACE, Gio.BusNameOwnerFlags.NONE,
                                       lambda *a: owned.append(True), None)
        wait_until(lambda: owned, 5, "owning the notification service name")
        self.conn.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                   Gio.DBusSignalFlags.NONE, self._on_badge)

    def _on_call(self, conn, sender, path, iface, method, params, invocation):
        args = params.unpack()
        self.calls.append((method, args))
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions", "body-markup"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "test", "1", "1.2")))
        elif method == "Notify":
            replaces = args[1]
            nid = replaces if replaces else self.next_id
            if not replaces:
                self.next_id += 1
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        else:
            invocation.return_value(None)

    def _on_badge(self, conn, sender, path, iface, signal, params):
        uri, props = params.unpack()
        self.badges.append((uri, props.get("count"), props.get("count-visible")))

    def notifies(self):
        return [args for (m, args) in self.calls if m == "Notify"]

    def count(self, method):
        return sum(1 for (m, _) in self.calls if m == method)

    def emit(self, signal, signature, values):
        self.conn.emit_signal(None, PATH, IFACE, signal, GLib.Variant(signature, values))
        self.conn.flush_sync(None)


def pump(seconds=0.0):
    end = time.monotonic() + seconds
    ctx = GLib.MainContext.default()
    while True:
        while ctx.pending():
            ctx.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_until(cond, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pump()
        value = cond()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def x(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=10).stdout.strip()


class Shell:
    def __init__(self, binary, server, opener_log, wrapper=()):
        self.server = server
        # A home of its own, so downloads land in a folder the test owns.
        self.home = tempfile.mkdtemp(prefix="brindel-e2e-home-")
        env = dict(os.environ, BRINDEL_E2E_OPENER_LOG=opener_log, GDK_DEBUG="no-portals", HOME=self.home,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        self.proc = subprocess.Popen(list(wrapper) + [binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL)
        self.wid = None

    def wait_loaded(self):
        wait_until(lambda: self.server.of_kind("globals"), 30, "the first page to load")
        self.wid = wait_until(lambda: x("xdotool", "search", "--onlyvisible", "--name", "^Brindel$").split("\n")[0], 10,
                              "the main window")

    def run(self, code, timeout=10):
        before = len(self.server.of_kind("result"))
        self.server.commands.put(code)
        results = wait_until(lambda: self.server.of_kind("result")[before:], timeout, "result of " + code)
        if "error" in results[0]:
            raise AssertionError("page error: " + results[0]["error"])
        return results[0].get("result")

    def focus(self):
        x("xdotool", "windowactivate", "--sync", self.wid)
        x("xdotool", "windowfocus", "--sync", self.wid)
        pump(0.3)

    def unfocus(self):
        # Another application's window takes the focus, as when the user switches away.
        global FOCUS_SINK
        if FOCUS_SINK is None:
            FOCUS_SINK = subprocess.Popen(["xmessage", "-geometry", "+0+0", "-name", "focus-sink", "focus sink"],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sink = wait_until(lambda: x("xdotool", "search", "--onlyvisible", "--name", "^focus-sink$").split("\n")[0],
                          10, "the focus sink window")
        x("xdotool", "windowfocus", "--sync", sink)
        pump(0.3)

    def urgent(self):
        return "urgency" in x("xprop", "-id", self.wid, "WM_HINTS").lower()

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the shell did not exit")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


OTHER_PAGE = b"""<!doctype html><title>Other</title><script>
setTimeout(() => { document.title = '__BRINDEL_NOTIFY__:{"title":"evil"}'; }, 100);
setTimeout(() => { document.title = '__BRINDEL_NOTIFY_PERMISSION__'; }, 300);
setTimeout(() => { document.title = '(9) other'; }, 500);
</script>"""


def https_other_origin(tmp, port):
    """Serves OTHER_PAGE over https on localhost (another origin than 127.0.0.1) with a
    certificate from a throw-away CA. Returns a system CA bundle that also trusts it."""
    import ssl
    ca_key, ca_crt = os.path.join(tmp, "ca.key"), os.path.join(tmp, "ca.crt")
    key, csr, crt = os.path.join(tmp, "leaf.key"), os.path.join(tmp, "leaf.csr"), os.path.join(tmp, "leaf.crt")
    ext = os.path.join(tmp, "leaf.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
    run = lambda *a: subprocess.run(a, check=True, capture_output=True, timeout=60)  # noqa: E731
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_crt,
        "-days", "2", "-subj", "/CN=Brindel e2e CA")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
        "-out", crt, "-days", "2", "-extfile", ext)
    bundle = os.path.join(tmp, "ca-certificates.crt")
    with open(bundle, "wb") as out:
        with open("/etc/ssl/certs/ca-certificates.crt", "rb") as system:
            out.write(system.read())
        with open(ca_crt, "rb") as ours:
            out.write(ours.read())

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(OTHER_PAGE)))
            self.end_headers()
            self.wfile.write(OTHER_PAGE)

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(crt, key)
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return bundle


def opener_lines(path):
    try:
        with open(path) as f:
            return [line.rstrip("\n").split("\t") for line in f if line.strip()]
    except FileNotFoundError:
        return []


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--no-windows-binary", required=True)
    ap.add_argument("--port", type=int, required=True)
    opts = ap.parse_args()
    origin = "http://127.0.0.1:%d" % opts.port

    server = Server(opts.port)
    bus = Bus()
    tmp = tempfile.mkdtemp(prefix="brindel-e2e-")
    passed, failed = [], []

    def check(name, fn):
        try:
            fn()
            passed.append(name)
            print("ok   " + name, flush=True)
        except Exception:  # noqa: BLE001 - every failure is reported and counted
            failed.append(name)
            print("FAIL " + name + "\n" + traceback.format_exc(), flush=True)

    # --- an empty window list: status 101, the message, no window, no permission request
    def empty_window_list():
        calls_before = len(bus.calls)
        proc = subprocess.run([opts.no_windows_binary], capture_output=True, text=True, timeout=30,
                              env=dict(os.environ, GDK_DEBUG="no-portals"))
        pump(0.5)
        assert proc.returncode == 101, proc.returncode
        assert "Failed to setup app: Missing Brindel window configuration" in proc.stderr, proc.stderr
        assert len(bus.calls) == calls_before, bus.calls[calls_before:]
        assert x("xdotool", "search", "--onlyvisible", "--name", "^Brindel$") == ""

    check("empty window list exits 101 with its message", empty_window_list)

    def no_display():
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        proc = subprocess.run([opts.binary], capture_output=True, text=True, timeout=30, env=env)
        assert proc.returncode == 101, proc.returncode
        assert proc.stderr.startswith("Unable to start Brindel: "), proc.stderr

    check("no display: status 101 with the start-up message", no_display)

    log = os.path.join(tmp, "opener.log")
    shell = Shell(opts.binary, server, log)
    try:
        shell.wait_loaded()

        def globals_main_frame_only():
            wait_until(lambda: len(server.of_kind("globals")) >= 2, 10, "the frame's report")
            main = [r for r in server.of_kind("globals") if r["where"] == "main"][0]
            assert main["desktop"] is True and main["version"] == "0.4.5", main
            assert main["origin"] == origin == main["location"], main
            frame = [r for r in server.of_kind("globals") if r["where"] == "frame"][0]
            assert frame == {"kind": "globals", "where": "frame", "desktop": "undefined",
                             "version": "undefined", "origin": "undefined"}, frame

        check("globals exist at document start in the main frame and not in an iframe",
              globals_main_frame_only)

        def permission_at_start_and_on_command():
            assert bus.count("GetCapabilities") >= 1
            before = bus.count("GetCapabilities")
            shell.run("document.title = '__BRINDEL_NOTIFY_PERMISSION__'")
            wait_until(lambda: bus.count("GetCapabilities") == before + 1, 5, "a permission request")
            assert bus.notifies() == []

        check("permission is requested at start-up and by the permission command",
              permission_at_start_and_on_command)

        def notify_and_replace():
            before = len(bus.notifies())
            shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify({title: 'Hi', body: '<b>x</b> & y', tag: 't-1'})")
            wait_until(lambda: len(bus.notifies()) == before + 1, 5, "Notify")
            shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify({title: 'Again', body: '', tag: 't-1'})")
            wait_until(lambda: len(bus.notifies()) == before + 2, 5, "second Notify")
            first, second = bus.notifies()[before:]
            app, replaces, icon, summary, body, actions, hints, timeout = first
            assert (app, replaces, summary) == ("Brindel", 0, "Hi"), first
            assert body == "&lt;b&gt;x&lt;/b&gt; &amp; y", body
            assert actions[0] == "default", actions
            assert hints.get("sound-name") == "message-new-instant", hints
            assert hints.get("desktop-entry"), hints
            assert second[1] != 0 and second[3] == "Again", second
            shell.run("document.title = '__BRINDEL_NOTIFY__:{\"title\":\"Plain\"}'")
            wait_until(lambda: len(bus.notifies()) == before + 3, 5, "third Notify")
            assert bus.notifies()[-1][1] == 0, "a different identifier must not replace"

        check("a notify command posts one notification and the same tag replaces it", notify_and_replace)

        def web_notification_through_the_shim():
            before = len(bus.notifies())
            shell.run("document.title = 'Shim page'; new Notification('From the page', {body: 'b', tag: 'shim-1'}); 1")
            wait_until(lambda: len(bus.notifies()) == before + 1, 5, "Notify from the shim")
            assert bus.notifies()[-1][3] == "From the page", bus.notifies()[-1]
            wait_until(lambda: shell.run("document.title") == "Shim page", 5, "the page title to come back")

        check("a web notification of the page becomes a native notification", web_notification_through_the_shim)

        def click_reaches_page():
            tag = 'q"uote \\back\nline'
            shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify({title: 'Click me', tag: %s})"
                      % json.dumps(tag))
            wait_until(lambda: any(n[3] == "Click me" for n in bus.notifies()), 5, "Notify")
            nid = bus.next_id - 1
            shell.unfocus()
            bus.emit("ActivationToken", "(us)", (nid, "e2e-token"))
            bus.emit("ActionInvoked", "(us)", (nid, "default"))
            clicks = wait_until(lambda: server.of_kind("click"), 5, "the page callback")
            assert clicks[-1]["tag"] == tag, clicks
            # The click brought the window forward before reaching the page.
            wait_until(lambda: x("xdotool", "getwindowfocus") == shell.wid, 5, "the window to take focus")
            # A click on an id the shell never posted goes nowhere.
            bus.emit("ActionInvoked", "(us)", (4242, "default"))
            pump(0.5)
            assert len(server.of_kind("click")) == len(clicks)

        check("a click on a notification reaches the page with the exact tag", click_reaches_page)

        def badge_follows_titles():
            shell.unfocus()
            start = len(bus.badges)
            # The page must change its title for the engine to report it, so the text after
            # the count differs while the counts go 2, 5, 5, 3.
            for title in ["(2) a", "(5) b", "(5) c", "(3) d"]:
                shell.run("document.title = %s" % json.dumps(title))
                pump(0.1)
            wait_until(lambda: len(bus.badges) >= start + 4, 5, "four badge signals (have %r)" % (bus.badges,))
            got = [(b[1], b[2]) for b in bus.badges[start:start + 4]]
            assert got == [(2, True), (5, True), (5, True), (3, True)], got
            assert x("xprop", "-id", shell.wid, "WM_NAME") == 'WM_NAME(STRING) = "Brindel"', "page titles never reach the window title"
            assert bus.badges[start][0].startswith("application://") and bus.badges[start][0].endswith(".desktop")
            shell.run("document.title = 'Nothing unread'")
            wait_until(lambda: len(bus.badges) >= start + 5, 5, "badge removal")
            assert bus.badges[start + 4][2] is False

        check("badge signals follow titles 2, 5, 5, 3", badge_follows_titles)

        def bounce_only_when_unfocused():
            shell.focus()
            assert not shell.urgent()
            shell.run("document.title = '(10) focused'")
            pump(0.3)
            assert not shell.urgent(), "bounced while focused"
            shell.unfocus()
            shell.run("document.title = '(11) unfocused'")
            wait_until(shell.urgent, 5, "the urgency hint")
            shell.focus()
            wait_until(lambda: not shell.urgent(), 5, "the urgency hint to clear on focus")

        check("attention is requested only when unfocused", bounce_only_when_unfocused)

        def popups():
            open(log, "w").close()
            result = shell.run("String(window.open('https://external.example/path?q=1#f'))")
            assert result == "null", result
            shell.run("window.open('https://db.example.net/storage/v1/object/sign/files/attachments/a.png?token=t'); 1")
            shell.run("window.open('https://first.example/1'); window.open('https://second.example/2'); 1")
            shell.run("document.getElementById('blank').click(); 1")
            shell.run("document.getElementById('external').click(); 1")
            pump(1.0)
            lines = opener_lines(log)
            assert lines == [["1", "https://external.example/path?q=1#f"], ["1", "https://first.example/1"],
                             ["1", "https://second.example/2"], ["1", "https://external.example/blank-target"],
                             ["1", "https://external.example/via-link?x=1"]], lines
            assert shell.run("location.href") == origin + "/app"

        check("popups launch the opener once each, in order, and open no window", popups)

        def links():
            open(log, "w").close()
            shell.run("document.getElementById('http').click(); 1")
            wait_until(lambda: opener_lines(log), 5, "the http launch")
            shell.run("document.getElementById('mailto').click(); 1")
            wait_until(lambda: len(opener_lines(log)) == 2, 5, "the mailto launch")
            shell.run("document.getElementById('userinfo').click(); 1")
            pump(1.0)
            lines = opener_lines(log)
            assert lines == [["1", "http://localhost:%d/elsewhere?x=1" % opts.port],
                             ["1", "mailto:team@example.org?subject=Hi"]], lines
            assert shell.run("location.href") == origin + "/app"

        check("http and mailto links go to the opener; user info goes nowhere", links)

        def downloads_never_overwrite():
            folder = os.path.join(shell.home, "Downloads")
            shell.run("document.getElementById('download').click(); 1")
            wait_until(lambda: os.path.exists(os.path.join(folder, "report.txt")), 10, "the first download")
            shell.run("document.getElementById('download').click(); 1")
            wait_until(lambda: os.path.exists(os.path.join(folder, "report (1).txt")), 10, "the second download")
            pump(0.5)
            assert sorted(os.listdir(folder)) == ["report (1).txt", "report.txt"], os.listdir(folder)
            with open(os.path.join(folder, "report.txt")) as f:
                assert f.read() == "report body\n"
            # A private attachment marked for download is saved in place under its name
            # without the upload prefix, and nothing goes to the browser.
            open(log, "w").close()
            shell.run("document.getElementById('attachment-download').click(); 1")
            wait_until(lambda: os.path.exists(os.path.join(folder, "minutes.txt")), 10, "the attachment download")
            with open(os.path.join(folder, "minutes.txt")) as f:
                assert f.read() == "minutes\n"
            assert opener_lines(log) == []

        check("downloads land in the download folder and never overwrite", downloads_never_overwrite)

        def close_exits_zero():
            shell.focus()
            x("xdotool", "key", "--clearmodifiers", "ctrl+w")
            assert shell.wait_exit() == 0

        check("Ctrl+W closes the window and the process exits 0", close_exits_zero)
    finally:
        shell.stop()

    shell = Shell(opts.binary, server, log)
    try:
        server.reset()
        shell.wait_loaded()

        def quit_exits_zero():
            shell.focus()
            x("xdotool", "key", "--clearmodifiers", "ctrl+q")
            assert shell.wait_exit() == 0

        check("Ctrl+Q quits with status 0", quit_exits_zero)
    finally:
        shell.stop()

    if FOCUS_SINK is not None:
        FOCUS_SINK.kill()
        FOCUS_SINK.wait()
    # A page of another origin in the main window: https on localhost, trusted only inside a
    # private mount namespace in which the system CA bundle also holds a test CA.
    if os.geteuid() == 0 and shutil.which("unshare") and shutil.which("openssl"):
        bundle = https_other_origin(tmp, opts.port + 1)
        wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$1"', bundle]
        shell = Shell(opts.binary, server, log, wrapper)
        try:
            server.reset()
            shell.wait_loaded()

            def other_origin_cannot_notify():
                before_notify, before_perm = len(bus.notifies()), bus.count("GetCapabilities")
                badges_before = len(bus.badges)
                shell.server.commands.put("location.href = 'https://localhost:%d/other'" % (opts.port + 1))
                wait_until(lambda: any(b[1] == 9 for b in bus.badges[badges_before:]), 15,
                           "the other origin's ordinary title")
                pump(0.5)
                assert len(bus.notifies()) == before_notify, bus.notifies()[before_notify:]
                assert bus.count("GetCapabilities") == before_perm
                # Its command titles were ordinary titles: no count, so the badge was cleared.
                assert (0, False) in [(b[1], b[2]) for b in bus.badges[badges_before:]]

            check("a page of another origin cannot raise a notification or a permission request",
                  other_origin_cannot_notify)
        finally:
            shell.stop()
    else:
        print("skip another-origin test: needs root, unshare and openssl")

    print("%d passed, %d failed" % (len(passed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
