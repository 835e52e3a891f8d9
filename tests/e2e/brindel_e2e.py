"""Shared fixture of the end-to-end tests of the real shell binary.

Each test file is one CTest test that runs inside its own `xvfb-run -a dbus-run-session`
(and, where it may, its own network namespace). A file builds a `Suite`, registers its checks
with `@suite.check(...)` and calls `suite.main()`. For every check the suite starts from a
clean slate: a fresh shell process with its own HOME, XDG folders and URL-opener log, a new
page generation on the page server (reports and commands of an earlier page are dropped),
and empty call and badge records on the fake notification server. A failing check therefore
cannot leave state behind for the next one. The suite prints "N passed, N failed".

This process owns a fake org.freedesktop.Notifications server on the session bus, records
the launcher badge signals, serves the pages of the app origin on loopback, and drives each
page through a small command loop (the page polls /next for a script, runs it, and posts the
result to /report).
"""
import argparse
import errno
import http.server
import itertools
import json
import os
import queue
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# Exit status CTest reads as "skipped" (SKIP_RETURN_CODE).
SKIP = 77

DRIVER_JS = r"""
<script>
(function () {
  const gen = %GEN%;
  const post = (body) => fetch('/report?gen=' + gen, {method: 'POST', body: JSON.stringify(body)});
  window.__e2eReport = post;
  async function loop() {
    for (;;) {
      let text = '';
      try { text = await (await fetch('/next?gen=' + gen)).text(); } catch (e) { await new Promise(r => setTimeout(r, 200)); continue; }
      if (!text) continue;
      const command = JSON.parse(text);
      let reply;
      try { reply = {result: await (0, eval)(command.code)}; } catch (e) { reply = {error: String(e)}; }
      await post(Object.assign({kind: 'result', id: command.id}, reply));
    }
  }
  loop();
})();
</script>
"""

APP_PAGE = """<!doctype html>
<html><head><title>Start</title>
<script>
fetch('/report?gen=%GEN%', {method: 'POST', body: JSON.stringify({kind: 'globals', where: 'main',
  desktop: window.__BRINDEL_DESKTOP__, version: window.__BRINDEL_DESKTOP_VERSION__,
  origin: window.__BRINDEL_APP_ORIGIN__, location: window.location.origin})});
// Every click the shell delivers, in the order the page saw them.
window.__e2eClicks = [];
window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__ = (tag) => {
  window.__e2eClicks.push(tag);
  fetch('/report?gen=%GEN%', {method: 'POST', body: JSON.stringify({kind: 'click', tag})});
};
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
<iframe src="/frame?gen=%GEN%"></iframe>
</body></html>
"""

FRAME_PAGE = """<!doctype html><html><head><script>
fetch('/report?gen=%GEN%', {method: 'POST', body: JSON.stringify({kind: 'globals', where: 'frame',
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

FILE_MANAGER_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""

PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"


# --- waiting -------------------------------------------------------------------------------

def pump():
    """Dispatches whatever the session bus connection has delivered to this process."""
    ctx = GLib.MainContext.default()
    while ctx.pending():
        ctx.iteration(False)


def wait_until(cond, timeout, what):
    end = time.monotonic() + timeout
    while True:
        pump()
        value = cond()
        if value:
            return value
        if time.monotonic() >= end:
            raise AssertionError("timed out after %gs waiting for %s" % (timeout, what() if callable(what) else what))
        time.sleep(0.02)


def main_loads(t):
    """The page loads of the main frame the test server has seen, with their globals."""
    return [r for r in t.server.of_kind("globals") if r.get("where") == "main"]


def answering(shell):
    """Waits until the page runs commands. Right after a reload the old page's long poll may
    still take a command and drop it: ask again until one is answered."""
    wait_until(lambda: shell.ask("1", timeout=2) == 1, 20, "the reloaded page to answer")


def x(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=10).stdout.strip()


def processes():
    """Every process on the machine as (pid, parent pid, state, name) tuples, read from /proc;
    processes that end while it reads are left out."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        found.append((int(entry), int(fields[1]), fields[0], stat[stat.index("(") + 1:stat.rindex(")")]))
    return found


def children_of(parent):
    """The child processes of `parent` as (pid, state, command line) tuples; a zombie has
    state "Z" and an empty command line."""
    found = []
    for pid, ppid, state, _ in processes():
        if ppid != parent:
            continue
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        found.append((pid, state, cmdline))
    return found


# --- ports -----------------------------------------------------------------------------------

def require_free_port(port):
    """Fails with a message naming the port when something else on this machine (or in this
    network namespace) already listens on it."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", port))
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            raise SystemExit("e2e: port %d on 127.0.0.1 is already in use; the end-to-end tests need it "
                             "(run them in a private network namespace: unshare --net)" % port)
        raise
    finally:
        probe.close()


# --- the page server -------------------------------------------------------------------------

class PageServer:
    """Serves the app origin's pages and runs the command loop of the current page generation.

    Every shell a check starts gets a new generation; a page of an earlier generation (say a
    web process that outlives its shell) gets no commands and its reports are dropped."""

    def __init__(self, port):
        self.port = port
        self.generation = 0
        self.reports = []
        # The Cookie header of every request for the app page, this generation.
        self.app_cookies = []
        self.down_hits = 0
        # Extra pages a check serves: path -> HTML, or -> (bytes, content type).
        self.pages = {}
        # While cleared, a request for the app page waits (up to 30 s) for it to be set.
        self.app_gate = threading.Event()
        self.app_gate.set()
        # Paths a check answers itself, before any other: path -> function(handler), which
        # sends the response.
        self.routes = {}
        self.commands = queue.Queue()
        self.command_ids = 0  # the id of the last command sent
        self.lock = threading.Lock()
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
                data = body if isinstance(body, bytes) else body.encode()
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            def gen(self):
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                try:
                    return int(query.get("gen", ["-1"])[0])
                except ValueError:
                    return -1

            def do_GET(self):
                path = self.path.split("?")[0]
                current = outer.generation
                if path in outer.routes:
                    outer.routes[path](self)
                elif path == "/app":
                    outer.app_gate.wait(30)
                    with outer.lock:
                        outer.app_cookies.append(self.headers.get("Cookie"))
                    self.send(outer.app_page(current))
                elif path == "/login":
                    data = b"ok"
                    self.send_response(200)
                    self.send_header("Set-Cookie", "session=e2e-login; Max-Age=86400; Path=/; HttpOnly")
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)
                elif path == "/frame":
                    self.send(FRAME_PAGE.replace("%GEN%", str(self.gen())))
                elif path == "/storage/v1/object/sign/files/attachments/42-minutes.txt":
                    self.send("minutes\n", "text/plain")
                elif path == "/files/report.txt":
                    self.send("report body\n", "text/plain")
                elif path in outer.pages:
                    page = outer.pages[path]
                    # A page, or (bytes, content type) for anything else.
                    if isinstance(page, tuple):
                        self.send(*page)
                    else:
                        self.send(page)
                elif path == "/next":
                    code = ""
                    # The queue of this generation: a long poll still waiting when the next
                    # check begins must not take that check's first command.
                    commands = outer.commands
                    if self.gen() == current and current == outer.generation:
                        try:
                            code = commands.get(timeout=1.0)
                        except queue.Empty:
                            pass
                    else:
                        time.sleep(1.0)  # a stale page: keep it from spinning
                    self.send(code, "text/plain")
                else:
                    self.send("<!doctype html><title>page</title>" + path)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if self.gen() == outer.generation:
                    with outer.lock:
                        outer.reports.append(json.loads(body or b"{}"))
                self.send("", "text/plain")

        self._handler = Handler
        self._down = None  # the socket of go_down(counted=True)
        try:
            self._listen()
        except OSError as e:
            if e.errno == errno.EADDRINUSE:
                require_free_port(self.port)
            raise

    def _listen(self):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), self._handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def go_down(self, counted=False):
        """Stops serving until `go_up`: a connection is refused, as by a machine where nothing
        listens; or, `counted`, accepted and reset at once and counted in `down_hits` (a
        connection closed without a reset could be read as an empty page)."""
        self.httpd.shutdown()
        self.httpd.server_close()
        self.httpd = None
        self.down_hits = 0
        if not counted:
            return
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", self.port))
        sock.listen(64)
        self._down = sock

        def reset():
            while True:
                try:
                    conn, _ = sock.accept()
                except OSError:
                    return
                self.down_hits += 1
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                conn.close()
        threading.Thread(target=reset, daemon=True).start()

    def go_up(self):
        if self.httpd is not None:
            return
        if self._down is not None:
            # A bare close leaves the socket listening while the accepting thread waits on it.
            self._down.shutdown(socket.SHUT_RDWR)
            self._down.close()
            self._down = None
        self._listen()

    def app_page(self, gen):
        return (APP_PAGE.replace("%DRIVER%", DRIVER_JS).replace("%PORT%", str(self.port))
                .replace("%GEN%", str(gen)))

    def hold_app_page(self):
        """From now on the app page is served only once release_app_page() is called: the
        shell's bar stays up meanwhile, as when the server is slow."""
        self.app_gate.clear()

    def release_app_page(self):
        self.app_gate.set()

    def new_generation(self):
        self.app_gate.set()
        with self.lock:
            self.generation += 1
            self.reports.clear()
            self.app_cookies.clear()
            self.commands = queue.Queue()

    def send_command(self, code):
        """Queues `code` for the current page and returns the id its result will carry."""
        with self.lock:
            self.command_ids += 1
            command_id = self.command_ids
        self.commands.put(json.dumps({"id": command_id, "code": code}))
        return command_id

    def of_kind(self, kind):
        with self.lock:
            return [r for r in self.reports if r.get("kind") == kind]


# --- the fake notification server and badge recorder ------------------------------------------

class FakeNotifications:
    """org.freedesktop.Notifications on the session bus, recording every call with the reply
    it gave, and a recorder of launcher badge signals.

    Identifiers are handed out from an arbitrary start with a stride, as a real server may:
    a test finds a notification's identifier in the reply to its own Notify call."""

    def __init__(self):
        self.calls = []  # dicts: method, args, reply
        self.badges = []  # (uri, count, count-visible)
        self._ids = itertools.count(start=7001, step=13)
        self.issued = set()
        # False: the fake file manager answers every call with an error.
        self.file_manager_answers = True
        self.echo_replaces = True
        self.unanswered = 0  # how many Notify calls from now on get no answer at all
        self._held = []
        # While stalled, as a server process that is stopped: every call waits, unanswered,
        # until resume() answers them all in the order they came.
        self.stalled = False
        self._stalled = []
        self.conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self._serve()

    def _serve(self):
        node = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
        self.conn.register_object(PATH, node.interfaces[0], self._on_call, None, None)
        owned = []
        Gio.bus_own_name_on_connection(self.conn, IFACE, Gio.BusNameOwnerFlags.NONE,
                                       lambda *a: owned.append(True), None)
        wait_until(lambda: owned, 10, "owning the notification service name")
        # A file manager, recorded in `calls` like the notification server.
        fm = Gio.DBusNodeInfo.new_for_xml(FILE_MANAGER_XML)
        self.conn.register_object("/org/freedesktop/FileManager1", fm.interfaces[0], self._on_call, None, None)
        fm_owned = []
        Gio.bus_own_name_on_connection(self.conn, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                                       lambda *a: fm_owned.append(True), None)
        wait_until(lambda: fm_owned, 10, "owning the file manager name")
        self.conn.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                   Gio.DBusSignalFlags.NONE, self._on_badge)

    def restart(self, first_id=1, echo_replaces=False):
        """Stands for the server process restarting: the old connection goes (and with it
        the service name), then a new one owns the name. Ids start over at `first_id`;
        with echo_replaces=False every Notify gets a new id, replaces_id or not."""
        old = self.conn
        old_name = old.get_unique_name()
        self._held.clear()
        self._stalled.clear()
        self.stalled = False
        # What the old server answered goes out before it does, as from a server that exits.
        old.flush_sync(None)
        old.set_exit_on_close(False)
        old.close_sync(None)
        self.conn = Gio.DBusConnection.new_for_address_sync(
            Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self._ids = itertools.count(start=first_id)
        self.issued = set()
        self.echo_replaces = echo_replaces
        self._serve()
        assert self.conn.get_unique_name() != old_name

    def _on_call(self, conn, sender, path, iface, method, params, invocation):
        args = params.unpack()
        call = {"method": method, "args": args, "reply": None}
        self.calls.append(call)
        if self.stalled:
            self._stalled.append((call, iface, invocation))
            return
        self._answer(call, iface, invocation)

    def stall(self):
        """From now on every call waits for resume(), as at a server process that is stopped."""
        pump()
        self.stalled = True

    def resume(self):
        """Answers every call that waited, in order, as a stopped server does once it goes on."""
        pump()
        self.stalled = False
        waiting, self._stalled = self._stalled, []
        for call, iface, invocation in waiting:
            self._answer(call, iface, invocation)
        self.conn.flush_sync(None)

    def _answer(self, call, iface, invocation):
        method, args = call["method"], call["args"]
        if iface == "org.freedesktop.FileManager1" and not self.file_manager_answers:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "no file manager here")
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions", "body-markup"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "test", "1", "1.2")))
        elif method == "Notify" and self.unanswered > 0:
            self.unanswered -= 1
            self._held.append(invocation)  # kept, so that no answer ever goes out
        elif method == "Notify":
            replaces = args[1]
            nid = replaces if self.echo_replaces and replaces in self.issued else next(self._ids)
            self.issued.add(nid)
            call["reply"] = nid
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        else:
            invocation.return_value(None)

    def _on_badge(self, conn, sender, path, iface, signal_name, params):
        uri, props = params.unpack()
        self.badges.append((uri, props.get("count"), props.get("count-visible")))

    def reset(self):
        pump()
        self.calls.clear()
        self.badges.clear()
        self.file_manager_answers = True
        self.unanswered = 0
        self.stalled = False
        self._stalled.clear()

    def notifies(self):
        """Each Notify call as (arguments, the identifier the server replied with)."""
        return [(c["args"], c["reply"]) for c in self.calls if c["method"] == "Notify"]

    def notify_id(self, summary):
        """The identifier this server gave the one notification with this summary."""
        found = [nid for (args, nid) in self.notifies() if args[3] == summary]
        assert len(found) == 1, "expected one notification %r, have %r" % (summary, self.notifies())
        return found[0]

    def unissued_id(self):
        return max(self.issued | {0}) + 100003

    def count(self, method):
        return sum(1 for c in self.calls if c["method"] == method)

    def emit(self, signal_name, signature, values):
        self.conn.emit_signal(None, PATH, IFACE, signal_name, GLib.Variant(signature, values))
        self.conn.flush_sync(None)

    def _call_bus(self, method, args, reply):
        return self.conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   method, args, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000,
                                   None).unpack()[0]

    def connections_of(self, pid):
        names = []
        for name in self._call_bus("ListNames", None, "(as)"):
            if not name.startswith(":") or name == self.conn.get_unique_name():
                continue
            try:
                if self._call_bus("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)") == pid:
                    names.append(name)
            except GLib.Error:
                pass  # gone between the two calls
        return names

    def settle_after_exit(self, pid, timeout=10):
        """After process `pid` has exited: waits until the bus has dropped its connections.

        The bus routes everything a connection sent before it handles the connection's
        hang-up, and its answer to ListNames reaches us after whatever it routed to us
        earlier; so once the process's names are gone, every call it made is recorded."""
        wait_until(lambda: not self.connections_of(pid), timeout,
                   "the bus to drop the connections of process %d" % pid)
        pump()


# --- the shell -----------------------------------------------------------------------------

class FocusSink:
    """Another application's window, to take the focus as when the user switches away."""

    def __init__(self):
        self.proc = None
        self.wid = None

    def window(self):
        if self.proc is None:
            self.proc = subprocess.Popen(["xmessage", "-geometry", "+0+0", "-name", "focus-sink", "focus sink"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wid = wait_until(
                lambda: x("xdotool", "search", "--onlyvisible", "--name", "^focus-sink$").split("\n")[0],
                15, "the focus sink window")
        return self.wid

    def close(self):
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()
            self.proc = None


class Shell:
    def __init__(self, binary, server, focus_sink, log_path, wrapper=(), home=None, env_overrides=None):
        self.server = server
        self.log_path = log_path
        self.focus_sink = focus_sink
        # A home of its own, so downloads land in a folder this shell alone uses; a home
        # given by the check (a second run of the same user) is the check's to remove.
        self.owns_home = home is None
        self.home = tempfile.mkdtemp(prefix="brindel-e2e-home-") if home is None else home
        self.opener_log = os.path.join(self.home, "opener.log")
        # While this file exists, a launched opener stays running (see recording-opener).
        self.opener_hold = os.path.join(self.home, "opener.hold")
        env = dict(os.environ, BRINDEL_E2E_OPENER_LOG=self.opener_log, BRINDEL_E2E_OPENER_HOLD=self.opener_hold,
                   GDK_DEBUG="no-portals", HOME=self.home,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        env.update(env_overrides or {})
        # None in env_overrides: the variable is not set at all.
        env = {k: v for k, v in env.items() if v is not None}
        # A session of its own, so stopping it also ends the web processes it started.
        with open(log_path, "wb") as log:
            self.proc = subprocess.Popen(list(wrapper) + [binary], env=env, stdout=log, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL, start_new_session=True)
        self.wid = None
        self._window_pid = None

    @property
    def pid(self):
        """The process that runs the window: the launched program only runs the shell (and
        starts it again when the web engine ended it), so it is that program's one live
        child; once there is none, the last one seen."""
        live = [pid for pid, state, _ in children_of(self.proc.pid) if state != "Z"]
        if len(live) == 1:
            self._window_pid = live[0]
        return self._window_pid or self.proc.pid

    def wait_loaded(self, timeout=60):
        def main_report():
            if self.proc.poll() is not None:
                raise AssertionError("the shell exited with status %d before its page loaded" % self.proc.returncode)
            return [r for r in self.server.of_kind("globals") if r.get("where") == "main"]
        wait_until(main_report, timeout, "the first page to load")
        if not os.environ.get("DISPLAY"):
            return  # a Wayland session: there is no X window to find
        self.wid = wait_until(
            lambda: x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid),
                      "--name", "^Brindel$").split("\n")[0], 15, "the main window")

    def run(self, code, timeout=15):
        """Runs `code` in the page and returns its result."""
        command_id = self.server.send_command(code)
        results = wait_until(lambda: [r for r in self.server.of_kind("result") if r.get("id") == command_id],
                             timeout, "result of " + code)
        if "error" in results[0]:
            raise AssertionError("page error: " + results[0]["error"])
        return results[0].get("result")

    def ask(self, code, timeout=3):
        """Runs a side-effect-free `code` and returns its result, or None when the page did not
        answer in time: a page that is being replaced (a reload, a key repeated by a starved
        X server) may take a command with it, and asking again is then the right answer."""
        try:
            return self.run(code, timeout)
        except AssertionError as e:
            if str(e).startswith("page error"):
                raise
            return None

    def title(self, text):
        self.run("document.title = %s; 1" % json.dumps(text))

    def has_focus(self):
        return x("xdotool", "getwindowfocus") == self.wid

    def focus(self):
        x("xdotool", "windowactivate", "--sync", self.wid)
        x("xdotool", "windowfocus", "--sync", self.wid)
        # The page sees the focus only after the shell's toplevel became active, which is
        # what the shell asks when it decides about attention.
        wait_until(lambda: self.has_focus() and self.ask("document.hasFocus()") is True, 20,
                   "the window and its page to have the focus")

    def unfocus(self):
        sink = self.focus_sink.window()
        x("xdotool", "windowfocus", "--sync", sink)
        wait_until(lambda: x("xdotool", "getwindowfocus") == sink and self.ask("document.hasFocus()") is False, 20,
                   "another window to take the focus")

    def urgent(self):
        return "urgency" in x("xprop", "-id", self.wid, "WM_HINTS").lower()

    def window_name(self):
        return x("xprop", "-id", self.wid, "WM_NAME")

    def opener_lines(self):
        """The URL opener's launches so far, one [argc, arg...] list each, in the order they
        recorded themselves: the shell never waits for a launch, so that may differ from the
        order it started them."""
        try:
            with open(self.opener_log) as f:
                return [line.rstrip("\n").split("\t") for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def activations(self):
        """What each launch so far had in its environment to bring the browser forward, as
        {first argument: (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID)}, None for a variable
        that was not set."""
        try:
            with open(self.opener_log + ".activation") as f:
                rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        except FileNotFoundError:
            return {}
        return {url: tuple(None if v == "(unset)" else v for v in values) for url, *values in rows}

    def open_marker(self, url):
        """Asks for one more launch of the opener and waits for it: everything the shell was
        asked before it has been decided by then, and every opener it started has exited (so
        its line is in the log). A launch without a user gesture: the shell admits only a
        few of those in a row (see click_marker)."""
        before = len(self.opener_lines())
        self.run("window.open(%s); 1" % json.dumps(url))
        wait_until(lambda: ["1", url] in self.opener_lines()[before:], 15, "the marker launch of " + url)
        self.settle_opener()

    def click_marker(self, url):
        """As open_marker, through a real click on a link to `url`: never limited."""
        before = len(self.opener_lines())
        self.run("""(() => { const a = document.createElement('a'); a.id = 'e2e-marker'; a.href = %s;
                    a.textContent = 'marker'; a.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;'
                    + 'padding:8px;background:#fff;font-size:16px';
                    document.getElementById('e2e-marker')?.remove(); document.body.append(a); return 1; })()"""
                 % json.dumps(url))
        self.click("document.getElementById('e2e-marker')")
        wait_until(lambda: ["1", url] in self.opener_lines()[before:], 15, "the marker launch of " + url)
        self.settle_opener()

    def children(self):
        """The shell's child processes as (pid, state, command line) tuples; a zombie has
        state "Z" and an empty command line."""
        return children_of(self.pid)

    def openers_running(self):
        return [c for c in self.children() if "recording-opener" in c[2]]

    def settle_opener(self, timeout=15):
        """Waits until no opener the shell started is still running."""
        wait_until(lambda: not self.openers_running(), timeout, lambda: "the openers to exit: %r" % self.children())

    def click(self, element_js, button=1, modifiers=()):
        """Clicks with the real pointer (an input event, so the page sees a user gesture) in
        the middle of the element `element_js` evaluates to, holding the keys `modifiers`
        (xdotool names: "ctrl", "shift", ...); an element inside a same-origin frame is found
        through `frameElement`."""
        rect = self.run("""(() => { const el = %s; const r = el.getBoundingClientRect();
            const view = el.ownerDocument.defaultView;
            // Buttons other than the primary one make an auxclick instead of a click.
            const clickType = %d === 1 ? 'click' : 'auxclick';
            for (const [type, flag] of [['mousemove', '__e2eMoved'], [clickType, '__e2eClicked']]) {
              window[flag] = false;
              const seen = (e) => {
                if (!el.contains(e.target)) return;
                window[flag] = true;
                view.removeEventListener(type, seen, true);
              };
              view.addEventListener(type, seen, true);
            }
            let x = r.left + r.width / 2, y = r.top + r.height / 2;
            for (let w = el.ownerDocument.defaultView; w.frameElement; w = w.parent) {
              const f = w.frameElement.getBoundingClientRect();
              x += f.left + w.frameElement.clientLeft; y += f.top + w.frameElement.clientTop;
            }
            return [Math.round(x), Math.round(y)]; })()""" % (element_js, button))
        x("xdotool", "windowraise", self.wid)
        # The page must have seen the pointer over the element before the press.
        for dx in (1, 0):
            x("xdotool", "mousemove", "--window", self.wid, str(rect[0] + dx), str(rect[1]))
        wait_until(lambda: self.run("window.__e2eMoved"), 10, "the page to see the pointer")
        try:
            for key in modifiers:
                x("xdotool", "keydown", key)
            x("xdotool", "click", str(button))
        finally:
            for key in reversed(modifiers):
                x("xdotool", "keyup", key)
        # Whatever the click does next (say a launch) has been set off once the page saw it.
        wait_until(lambda: self.run("window.__e2eClicked"), 10, "the page to see the click")

    def downloads(self):
        return os.path.join(self.home, "Downloads")

    def key(self, combo):
        self.focus()
        x("xdotool", "key", "--clearmodifiers", combo)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.stop()
            raise AssertionError("the shell did not exit within %ds" % timeout)

    def stop(self):
        _ = self.pid  # the window's process, noted before it goes: settle_after_exit waits for it
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def web_processes(self):
        """Process ids of the engine's web processes this shell started (children of
        children too: the sandbox puts a launcher in between)."""
        children = {}
        for pid, ppid, _, comm in processes():
            children.setdefault(ppid, []).append((pid, comm))
        found, todo = [], [self.pid]
        while todo:
            for pid, comm in children.get(todo.pop(), []):
                todo.append(pid)
                if comm.startswith("WebKitWebProces"):
                    found.append(pid)
        return found


# --- the suite -------------------------------------------------------------------------------

def parse_options():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--no-windows-binary", required=True)
    ap.add_argument("--version", required=True, help="the version compiled into the binary")
    ap.add_argument("--origin", required=True, help="the app origin compiled into the binary")
    ap.add_argument("--app-id", required=True, help="the application id compiled into the binary")
    ap.add_argument("--https-binary", help="a build of the same shell whose app origin is --https-origin")
    ap.add_argument("--https-origin", help="the https app origin of --https-binary, on localhost")
    opts = ap.parse_args()
    m = re.fullmatch(r"http://127\.0\.0\.1:([0-9]+)", opts.origin)
    if not m:
        ap.error("the end-to-end tests need an app origin on http://127.0.0.1:PORT, not %r" % opts.origin)
    opts.port = int(m.group(1))
    # The other-origin check serves https on the next port.
    opts.other_port = opts.port + 1
    return opts


class Check:
    """What one check gets: the options, the servers, and the shells it starts."""

    _logs = itertools.count(1)

    def __init__(self, suite):
        self.opts = suite.opts
        self.server = suite.server
        self.bus = suite.bus
        self.tmp = suite.tmp
        self._sink = suite.focus_sink
        self._shells = []
        self.shell = None

    def start_shell(self, wrapper=(), home=None, env=None, wait=True, binary=None):
        """Starts a shell; `home` (the check's own folder) lets a second run find what the
        first left behind, `env` adds to its environment (None: takes the variable out),
        `binary` is another build of it (--https-binary)."""
        self.server.new_generation()
        log_path = os.path.join(self.tmp, "shell-%d.log" % next(Check._logs))
        shell = Shell(binary or self.opts.binary, self.server, self._sink, log_path, wrapper, home, env)
        self._shells.append(shell)
        if wait:
            shell.wait_loaded()
        self.shell = shell
        return shell

    def print_logs(self):
        for shell in self._shells:
            try:
                with open(shell.log_path, errors="replace") as f:
                    lines = f.read().splitlines()[-40:]
            except FileNotFoundError:
                continue
            if not lines:
                continue
            print("---- output of the shell (pid %d), last %d lines" % (shell.pid, len(lines)))
            print("\n".join(lines), flush=True)

    def finish(self):
        for shell in self._shells:
            shell.stop()
            self.bus.settle_after_exit(shell.pid)


class Skip(Exception):
    """Raised by a check that cannot run on this machine; the message says why."""


class Suite:
    def __init__(self, name):
        self.name = name
        self.checks = []

    def check(self, title, shell=True):
        """Registers a check. With shell=True the check starts with a fresh shell whose first
        page has loaded (`t.shell`)."""
        def register(fn):
            self.checks.append((title, fn, shell))
            return fn
        return register

    def main(self):
        self.opts = parse_options()
        require_free_port(self.opts.port)
        self.server = PageServer(self.opts.port)
        self.bus = FakeNotifications()
        self.tmp = tempfile.mkdtemp(prefix="brindel-e2e-")
        self.focus_sink = FocusSink()
        passed = failed = skipped = 0
        started = time.monotonic()
        try:
            for title, fn, with_shell in self.checks:
                self.bus.reset()
                t = Check(self)
                began = time.monotonic()
                ok = False
                try:
                    if with_shell:
                        t.start_shell()
                    fn(t)
                    ok = True
                except Skip as why:
                    print("SKIP %s: %s" % (title, why), flush=True)
                    skipped += 1
                    ok = None
                except Exception:  # noqa: BLE001 - every failure is reported and counted
                    print("FAIL %s\n%s" % (title, traceback.format_exc()), flush=True)
                    t.print_logs()
                try:
                    t.finish()
                except Exception:  # noqa: BLE001
                    if ok:
                        print("FAIL %s: cleaning up\n%s" % (title, traceback.format_exc()), flush=True)
                    ok = False
                if ok is None:
                    continue
                if ok:
                    print("ok   %s (%.1fs)" % (title, time.monotonic() - began), flush=True)
                passed += ok
                failed += not ok
        finally:
            self.focus_sink.close()
            shutil.rmtree(self.tmp, ignore_errors=True)
        print("%s: %.1fs" % (self.name, time.monotonic() - started))
        print("%d passed, %d failed, %d skipped" % (passed, failed, skipped), flush=True)
        # A check that could not run makes the whole group read as skipped, never as passed.
        if skipped and not failed:
            sys.exit(SKIP)
        sys.exit(1 if failed or not passed else 0)
