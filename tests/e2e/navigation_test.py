#!/usr/bin/python3
"""Navigation: popups and links outside the app go to the system's URL opener, once each;
the shell never waits for the opener, and a page cannot launch it on its own more than a
few times. Modified clicks never take the chat away, and there is always a way back."""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

from brindel_e2e import Skip, Suite, main_loads, wait_until, x
from native_ui import choose, open_context_menu
from other_origin_test import SYSTEM_BUNDLE, make_certificates, serve_https_page

suite = Suite("navigation")

MARKER = "https://marker.example/end"


def launched(shell):
    return [line[1] for line in shell.opener_lines()]


@suite.check("popups launch the opener once each and open no window")
def popups(t):
    shell = t.shell
    shell.click("document.getElementById('blank')")
    shell.click("document.getElementById('external')")
    result = shell.run("String(window.open('https://external.example/path?q=1#f'))")
    assert result == "null", result
    shell.run("window.open('https://first.example/1'); window.open('https://second.example/2'); 1")
    # Last: the page shows an attachment in its preview overlay, over the links.
    shell.run("window.open('https://db.example.net/storage/v1/object/sign/files/attachments/a.png?token=t'); 1")
    shell.click_marker(MARKER)
    lines = shell.opener_lines()
    # The opener is never waited for, so launches may record out of order.
    assert sorted(lines) == sorted([["1", "https://external.example/path?q=1#f"], ["1", "https://first.example/1"],
                                    ["1", "https://second.example/2"], ["1", "https://external.example/blank-target"],
                                    ["1", "https://external.example/via-link?x=1"], ["1", MARKER]]), lines
    assert shell.run("location.href") == t.opts.origin + "/app"


@suite.check("http and mailto links go to the opener; user info goes nowhere")
def links(t):
    shell = t.shell
    shell.click("document.getElementById('http')")
    wait_until(shell.opener_lines, 10, "the http launch")
    shell.click("document.getElementById('mailto')")
    wait_until(lambda: len(shell.opener_lines()) == 2, 10, "the mailto launch")
    shell.click("document.getElementById('userinfo')")
    shell.click_marker(MARKER)
    lines = shell.opener_lines()
    assert sorted(lines) == sorted([["1", "http://localhost:%d/elsewhere?x=1" % t.opts.port],
                                    ["1", "mailto:team@example.org?subject=Hi"], ["1", MARKER]]), lines
    assert shell.run("location.href") == t.opts.origin + "/app"


@suite.check("a clicked link hands the browser a token for the click, as a launch context makes it; "
             "a launch nobody clicked for gets none", shell=False)
def activation_token(t):
    # Started as a desktop starts it, with a token of its own: that one was the shell's
    # window's to use, and no launch gets it.
    own = {"XDG_ACTIVATION_TOKEN": "token-of-the-shell-start", "DESKTOP_STARTUP_ID": "id-of-the-shell-start_TIME1"}
    shell = t.start_shell(env=own)
    external = "https://external.example/via-link?x=1"
    shell.click("document.getElementById('external')")
    wait_until(lambda: external in shell.activations(), 10, "the clicked launch")
    unasked = "https://unasked.example/1"
    shell.run("window.open(%s); 1" % json.dumps(unasked))
    shell.click_marker(MARKER)
    tokens = shell.activations()
    print("     in the openers' environments: %r" % tokens)
    assert tokens.get(unasked) == (None, None), "a launch nobody clicked for had %r" % (tokens.get(unasked),)
    times = []
    for url in (external, MARKER):
        xdg, startup_id = tokens[url]
        # GDK's X11 launch context: a startup notification id that ends in the press's
        # server time, which the window manager's focus-stealing prevention compares.
        assert xdg and xdg == startup_id, "%s: XDG_ACTIVATION_TOKEN %r, DESKTOP_STARTUP_ID %r" % (url, xdg, startup_id)
        assert xdg not in own.values() and startup_id not in own.values(), "%s got the shell's own token" % url
        m = re.search(r"_TIME([0-9]+)$", startup_id)
        assert m and int(m.group(1)) > 1, "%s: %r carries no press time" % (url, startup_id)
        times.append(int(m.group(1)))
    # Each click its own token, for its own, later, press.
    assert tokens[external][0] != tokens[MARKER][0], tokens
    assert times[0] < times[1], "press times %r" % times


@suite.check("an opener that stays running freezes nothing and leaves no zombie")
def opener_never_waited_for(t):
    bus, shell = t.bus, t.shell
    with open(shell.opener_hold, "w"):
        pass
    url = "https://slow.example/held"
    # From a timer, so the command's own answer never waits on the shell.
    shell.run("setTimeout(() => window.open(%s), 0); 1" % json.dumps(url))
    wait_until(lambda: launched(shell) == [url], 15, "the held opener to start")
    assert len(shell.openers_running()) == 1, shell.children()
    with open(shell.opener_log + ".streams") as f:
        assert f.read() == "/dev/null /dev/null /dev/null\n", "the opener's streams must be silenced"
    shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify({title: 'While held'}); 1")
    wait_until(lambda: [a for (a, _) in bus.notifies() if a[3] == "While held"], 1,
               "the notification while the opener runs")
    assert len(shell.openers_running()) == 1, "the opener must still be held: %r" % shell.children()
    os.remove(shell.opener_hold)
    wait_until(lambda: not [c for c in shell.children() if "recording-opener" in c[2] or c[1] == "Z"], 10,
               lambda: "the opener to exit and be reaped: %r" % shell.children())


FRAME_LINK = """<!doctype html><html><body style="margin:0">
<a id="go" href="http://localhost:%d/from-frame" style="display:block;padding:20px;font-size:20px">go</a>
</body></html>"""


def hostile_frame(port, gen):
    frames = "".join('<iframe style="display:none" src="http://localhost:%d/hidden/%d"></iframe>' % (port, i)
                     for i in range(30))
    return """<!doctype html><html><head>
<meta http-equiv="refresh" content="0;url=http://localhost:%d/refresh">
</head><body>%s
<script>addEventListener('load', () => setTimeout(() => fetch('/report?gen=%d',
  {method: 'POST', body: JSON.stringify({kind: 'hostile-loaded'})}), 500));</script>
</body></html>""" % (port, frames, gen)


def add_frame(shell, src, ident):
    shell.run("""new Promise((resolve) => { const f = document.createElement('iframe'); f.id = %s;
                 f.style.cssText = 'position:fixed;left:200px;top:200px;width:300px;height:120px;border:0';
                 f.onload = () => resolve(1); f.src = %s; document.body.append(f); })"""
              % (json.dumps(ident), json.dumps(src)))


@suite.check("a hidden frame's http frames and meta refresh launch nothing")
def hostile_frames_launch_nothing(t):
    shell, server = t.shell, t.server
    server.pages["/e2e/hostile"] = hostile_frame(t.opts.port, server.generation)
    shell.run("""(() => { const f = document.createElement('iframe'); f.style.display = 'none';
                 f.src = '/e2e/hostile'; document.body.append(f); return 1; })()""")
    wait_until(lambda: server.of_kind("hostile-loaded"), 15, "the hostile frame to load")
    shell.click_marker(MARKER)
    assert launched(shell) == [MARKER], launched(shell)


@suite.check("window.open in a loop without a click launches at most three")
def popup_loop_is_limited(t):
    shell = t.shell
    shell.run("for (let i = 0; i < 30; i++) window.open('https://loop.example/' + i); 1")
    shell.click_marker(MARKER)
    lines = launched(shell)
    assert sorted(lines) == sorted(["https://loop.example/0", "https://loop.example/1", "https://loop.example/2",
                                    MARKER]), lines


@suite.check("a clicked http link inside a frame launches exactly once")
def clicked_link_in_frame(t):
    shell, server = t.shell, t.server
    server.pages["/e2e/frame-link"] = FRAME_LINK % t.opts.port
    add_frame(shell, "/e2e/frame-link", "link-frame")
    shell.click("document.getElementById('link-frame').contentDocument.getElementById('go')")
    wait_until(shell.opener_lines, 10, "the launch from the frame")
    shell.click_marker(MARKER)
    lines = launched(shell)
    assert sorted(lines) == sorted(["http://localhost:%d/from-frame" % t.opts.port, MARKER]), lines


@suite.check("five quick clicks on external links launch five times")
def quick_clicks_are_not_limited(t):
    shell = t.shell
    ids = ["external", "blank", "http", "external", "blank"]
    for ident in ids:
        shell.click("document.getElementById(%s)" % json.dumps(ident))
    expected = {"external": "https://external.example/via-link?x=1",
                "blank": "https://external.example/blank-target",
                "http": "http://localhost:%d/elsewhere?x=1" % t.opts.port}
    wait_until(lambda: len(shell.opener_lines()) >= 5, 15, lambda: "five launches: %r" % shell.opener_lines())
    shell.settle_opener()
    assert sorted(launched(shell)) == sorted(expected[i] for i in ids), launched(shell)


EXTERNAL = "https://external.example/via-link?x=1"


@suite.check("middle, Ctrl, Shift and Alt clicks on a link to another site open it in the browser once each")
def modified_clicks(t):
    shell = t.shell
    app = t.opts.origin + "/app"
    ways = [(2, ()), (1, ("ctrl",)), (1, ("shift",)), (1, ("alt",))]
    for count, (button, modifiers) in enumerate(ways, start=1):
        shell.click("document.getElementById('external')", button=button, modifiers=modifiers)
        wait_until(lambda: len(shell.opener_lines()) >= count, 10,
                   lambda: "a launch for button %d with %r: %r" % (button, modifiers, shell.opener_lines()))
        assert shell.run("location.href") == app, "the window left the app"
    shell.click_marker(MARKER)
    assert launched(shell) == [EXTERNAL] * len(ways) + [MARKER], launched(shell)
    assert shell.run("location.href") == app


@suite.check("one click whose handler opens fifty windows launches the browser once")
def one_click_one_launch(t):
    shell = t.shell
    shell.run("""(() => { const b = document.createElement('button'); b.id = 'fifty'; b.textContent = 'fifty';
                 b.style.cssText = 'position:fixed;left:300px;top:300px;padding:20px';
                 b.onclick = () => { for (let i = 0; i < 50; i++) window.open('https://fifty.example/' + i); };
                 document.body.append(b); return 1; })()""")
    shell.click("document.getElementById('fifty')")
    shell.click_marker(MARKER)
    assert launched(shell) == ["https://fifty.example/0", MARKER], launched(shell)


INTERVAL_FRAME = """<!doctype html><script>
let n = 0;
const start = performance.now();
setInterval(() => {
  window.open('https://interval.example/' + n);
  n++;
  fetch('/report?gen=%d', {method: 'POST', body: JSON.stringify({kind: 'interval', n, ms: performance.now() - start})});
}, 200);
</script>"""


@suite.check("a hidden frame opening a window every 200 ms launches three times until the user clicks")
def interval_frame(t):
    shell, server = t.shell, t.server
    server.pages["/e2e/interval"] = INTERVAL_FRAME % server.generation
    shell.run("""(() => { const f = document.createElement('iframe'); f.style.display = 'none';
                 f.src = '/e2e/interval'; document.body.append(f); return 1; })()""")
    # Two and a half times as long as a page once waited for its allowance to come back.
    wait_until(lambda: [r for r in server.of_kind("interval") if r["ms"] >= 25000], 60, "25 s of the frame's tries")
    shell.settle_opener()
    first = launched(shell)
    assert len(first) == 3 and all(u.startswith("https://interval.example/") for u in first), first
    # A click of the user's (not on a link) gives the page its allowance back, once.
    shell.run("""(() => { const d = document.createElement('div'); d.id = 'plain'; d.textContent = 'plain';
                 d.style.cssText = 'position:fixed;left:300px;top:400px;padding:20px;background:#eee';
                 document.body.append(d); return 1; })()""")
    shell.click("document.getElementById('plain')")
    tries = len(server.of_kind("interval"))
    wait_until(lambda: len(server.of_kind("interval")) >= tries + 15, 30, "3 s more of the frame's tries")
    shell.settle_opener()
    assert len(launched(shell)) == 6, launched(shell)


FOREIGN_PAGE = b"<!doctype html><title>(4) Elsewhere</title><body>a page of another site</body>"


def press_key(shell, combo):
    """A key for the window whatever page it shows (the page may not run commands)."""
    x("xdotool", "windowactivate", "--sync", shell.wid)
    x("xdotool", "windowfocus", "--sync", shell.wid)
    wait_until(shell.has_focus, 10, "the window to have the focus")
    x("xdotool", "key", "--clearmodifiers", combo)


def press_back_button(shell):
    x("xdotool", "mousemove", "--window", shell.wid, "300", "300")
    x("xdotool", "click", "8")


@suite.check("after a page of another site, Alt+Left, the back button and Alt+Home bring the app page back",
             shell=False)
def ways_back(t):
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("openssl"):
        raise Skip("a page of another site needs root, unshare and openssl")
    crt, key, bundle = make_certificates(t.tmp)
    httpd = serve_https_page(t.opts.other_port, crt, key, lambda: FOREIGN_PAGE)
    foreign = "https://localhost:%d/elsewhere" % t.opts.other_port
    wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
               'mount --bind "$0" %s && exec "$1"' % SYSTEM_BUNDLE, bundle]
    # How the page left, then the user's way back. A page that replaced the app's history
    # entry leaves nothing to go back to: Alt+Home is the way then.
    ways = [("assign", "Alt+Left", lambda shell: press_key(shell, "alt+Left")),
            ("assign", "the back button", press_back_button),
            ("replace", "Alt+Home", lambda shell: press_key(shell, "alt+Home"))]
    try:
        for leave, name, way_back in ways:
            shell = t.start_shell(wrapper)
            loads = len(main_loads(t))
            badges = len(t.bus.badges)
            # From the page itself, as a sign-in page would be opened: it loads in the window.
            # After the load event: a page still loading that navigates makes no history entry.
            shell.run("""addEventListener('pageshow', (e) => { if (e.persisted) __e2eReport({kind: 'shown-again',
                           href: location.href}); });
                         const leave = () => setTimeout(() => location.%s(%s), 0);
                         if (document.readyState === 'complete') leave(); else addEventListener('load', leave);
                         1""" % (leave, json.dumps(foreign)))
            wait_until(lambda: any(b[1] == 4 for b in t.bus.badges[badges:]), 30, "the other site's page")
            way_back(shell)
            back = wait_until(lambda: main_loads(t)[loads:] or t.server.of_kind("shown-again"), 20,
                              "the app page after %s" % name)
            assert "href" not in back[0] or back[0]["href"] == t.opts.origin + "/app", back
            assert shell.proc.poll() is None
            shell.stop()
    finally:
        httpd.shutdown()
        httpd.server_close()


# --- roads the page's link listener does not see: the context menu, a drop, a frame ------------

def left_the_app(shell, app):
    """True once the window shows anything but the app page (a page that no longer answers
    the fixture shows something else)."""
    return shell.ask("location.href") != app


def settled_launches(shell, app, what):
    """Waits until a launch was made or the window left the app, then returns the launches
    once every opener started before a marker click has recorded itself."""
    wait_until(lambda: shell.opener_lines() or left_the_app(shell, app), 15, what)
    assert not left_the_app(shell, app), "the window left the app (for %s); launches: %r" % (
        shell.ask("location.href") or "a page that does not answer the test", launched(shell))
    shell.click_marker(MARKER)
    return launched(shell)


@suite.check("the context menu says where a link goes: another site opens in the browser, once, "
             "and the chat stays; no new windows, no downloads")
def menu_links(t):
    shell = t.shell
    app = t.opts.origin + "/app"
    http = "http://localhost:%d/elsewhere?x=1" % t.opts.port
    mail = "mailto:team@example.org?subject=Hi"
    for ident, item in (("external", "Open Link in Browser"), ("http", "Open Link in Browser"),
                        ("mailto", "Open Link in Mail Client")):
        items = open_context_menu(shell, "document.getElementById(%s)" % json.dumps(ident))
        print("     menu on the %s link: %r" % (ident, sorted(items)))
        assert item in items, sorted(items)
        assert "Copy Link Location" in items, sorted(items)
        assert not [n for n in items if "Window" in n or "Download" in n], sorted(items)
        before = len(shell.opener_lines())
        choose(items[item])
        wait_until(lambda: len(shell.opener_lines()) > before or left_the_app(shell, app), 15,
                   "the browser for the %s link" % ident)
        assert not left_the_app(shell, app), "the window left the app (for %s)" % (
            shell.ask("location.href") or "a page that does not answer the test")
    shell.click_marker(MARKER)
    assert launched(shell) == [EXTERNAL, http, mail, MARKER], launched(shell)
    assert shell.run("location.href") == app


@suite.check("the context menu opens a page of the app in the window")
def menu_app_link(t):
    shell = t.shell
    shell.run("""(() => { const a = document.createElement('a'); a.id = 'app-link'; a.href = '/app?via=menu';
                 a.textContent = 'the app'; a.style.cssText = 'position:fixed;left:300px;top:300px;font-size:20px';
                 document.body.append(a); return 1; })()""")
    items = open_context_menu(shell, "document.getElementById('app-link')")
    assert "Open Link" in items and "Open Link in Browser" not in items, sorted(items)
    loads = len(main_loads(t))
    choose(items["Open Link"])
    wait_until(lambda: len(main_loads(t)) > loads, 15, "the app page from the menu")
    wait_until(lambda: shell.ask("location.href") == t.opts.origin + "/app?via=menu", 15, "the app page to answer")
    shell.click_marker(MARKER)
    assert launched(shell) == [MARKER], launched(shell)


def png(width, height):
    """A small opaque PNG image."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + b"\x20\x60\xa0" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


ATTACHMENT_IMAGE = "/storage/v1/object/sign/files/attachments/7-photo.png"
ATTACHMENT_FILE = "/storage/v1/object/sign/files/attachments/42-minutes.txt"


@suite.check("the context menu shows a private attachment and its image in the window's preview")
def menu_attachment(t):
    shell, server = t.shell, t.server
    server.pages[ATTACHMENT_IMAGE] = (png(120, 80), "image/png")
    shell.run("""new Promise((resolve) => { const img = document.createElement('img'); img.id = 'att-img';
                 img.onload = () => resolve(1); img.src = %s + '?token=t';
                 img.style.cssText = 'position:fixed;left:300px;top:300px;width:120px;height:80px';
                 const a = document.createElement('a'); a.id = 'att-link'; a.href = %s + '?token=t';
                 a.textContent = 'minutes'; a.style.cssText = 'position:fixed;left:300px;top:450px;font-size:20px';
                 document.body.append(img, a); })""" % (json.dumps(ATTACHMENT_IMAGE), json.dumps(ATTACHMENT_FILE)))
    preview = "document.querySelector('[data-brindel-file-preview]') !== null"
    for ident, item in (("att-img", "Open Image"), ("att-link", "Open Attachment")):
        items = open_context_menu(shell, "document.getElementById(%s)" % json.dumps(ident))
        print("     menu on %s: %r" % (ident, sorted(items)))
        assert item in items, sorted(items)
        assert not [n for n in items if "Window" in n or "Download" in n or n == "Open Link in Browser"], sorted(items)
        choose(items[item])
        wait_until(lambda: shell.ask(preview), 15, "the preview of " + ident)
        shell.run("document.getElementById('brindel-desktop-file-preview').remove(); 1")
    shell.click_marker(MARKER)
    assert launched(shell) == [MARKER], launched(shell)
    assert shell.run("location.href") == t.opts.origin + "/app"


class DragSource:
    """Another application's window with a drag source for `url`, at the screen's top left."""

    def __init__(self, url):
        self.proc = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                   "drag_source.py"), url],
                                     stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "ready", "the drag source did not start"
        self.wid = wait_until(lambda: x("xdotool", "search", "--onlyvisible", "--name", "^drag-source$").split("\n")[0],
                              10, "the drag source window")

    def drop_on(self, shell, point):
        """Drags from the source to `point` of the shell's window with the real pointer, in steps
        as a hand moves, and lets go there."""
        x("xdotool", "windowmove", self.wid, "0", "0")
        x("xdotool", "windowmove", shell.wid, "300", "0")
        x("xdotool", "windowraise", shell.wid)
        x("xdotool", "windowraise", self.wid)
        x("xdotool", "mousemove", "100", "50")
        x("xdotool", "mousedown", "1")
        try:
            target = (300 + point[0], point[1])
            for i in range(1, 21):
                x("xdotool", "mousemove", str(100 + (target[0] - 100) * i // 20), str(50 + (target[1] - 50) * i // 20))
        finally:
            x("xdotool", "mouseup", "1")

    def close(self):
        self.proc.kill()
        self.proc.wait()


@suite.check("a link dropped on the page outside the message box opens in the browser once; the chat stays")
def dropped_link(t):
    shell = t.shell
    app = t.opts.origin + "/app"
    url = "https://dropped.example/page?x=1"
    source = DragSource(url)
    try:
        source.drop_on(shell, (600, 500))
        assert settled_launches(shell, app, "the dropped link") == [url, MARKER], launched(shell)
    finally:
        source.close()
    assert shell.run("location.href") == app


@suite.check("a link dropped into a text field of the page is typed there and opens nothing")
def dropped_into_text_field(t):
    shell = t.shell
    url = "https://dropped.example/typed"
    shell.run("""(() => { const area = document.createElement('textarea'); area.id = 'box';
                 area.style.cssText = 'position:fixed;left:100px;top:500px;width:500px;height:120px';
                 document.body.append(area); return 1; })()""")
    source = DragSource(url)
    try:
        source.drop_on(shell, (300, 560))
        wait_until(lambda: url in (shell.ask("document.getElementById('box').value") or ""), 15,
                   "the address in the text field")
    finally:
        source.close()
    shell.click_marker(MARKER)
    assert launched(shell) == [MARKER], launched(shell)
    assert shell.run("location.href") == t.opts.origin + "/app"


FRAME_OF_ANOTHER_SITE = """<!doctype html><html><body style="margin:0;font-size:20px">
<a id="away" target="_top" href="https://localhost:%(other)d/landed" style="display:block;height:60px">away</a>
<a id="home" target="_top" href="http://127.0.0.1:%(port)d/app?from=frame"
   style="display:block;height:30px;margin-top:20px">home</a>
<script>
addEventListener('mousemove', () => parent.postMessage('moved', '*'));
addEventListener('click', () => parent.postMessage('clicked', '*'), true);
</script></body></html>"""


def click_in_other_site_frame(shell, offset):
    """Clicks with the real pointer at `offset` inside the frame #site (another origin, out of
    the page's reach), once the frame has seen the pointer there."""
    shell.run("window.__frameSaid = []; window.onmessage = (e) => window.__frameSaid.push(e.data); 1")
    x("xdotool", "windowraise", shell.wid)
    for dx in (1, 0):
        x("xdotool", "mousemove", "--window", shell.wid, str(200 + offset[0] + dx), str(200 + offset[1]))
    wait_until(lambda: "moved" in (shell.ask("window.__frameSaid") or []), 10, "the frame to see the pointer")
    x("xdotool", "click", "1")


@suite.check("a link aimed at the whole window in a frame of another site opens in the browser; "
             "one to the app loads in the window", shell=False)
def frame_top_links(t):
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("openssl"):
        raise Skip("a frame of another site needs root, unshare and openssl")
    crt, key, bundle = make_certificates(t.tmp)
    page = (FRAME_OF_ANOTHER_SITE % {"other": t.opts.other_port, "port": t.opts.port}).encode()
    httpd = serve_https_page(t.opts.other_port, crt, key, lambda: page)
    wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
               'mount --bind "$0" %s && exec "$1"' % SYSTEM_BUNDLE, bundle]
    app = t.opts.origin + "/app"
    try:
        shell = t.start_shell(wrapper)
        add_frame(shell, "https://localhost:%d/frame" % t.opts.other_port, "site")
        click_in_other_site_frame(shell, (100, 30))
        wait_until(lambda: "clicked" in (shell.ask("window.__frameSaid") or []) or left_the_app(shell, app), 10,
                   "the frame to see the click")
        away = "https://localhost:%d/landed" % t.opts.other_port
        assert settled_launches(shell, app, "the frame's link") == [away, MARKER], launched(shell)
        loads = len(main_loads(t))
        click_in_other_site_frame(shell, (100, 95))
        wait_until(lambda: len(main_loads(t)) > loads, 15, "the app page from the frame's link")
        wait_until(lambda: shell.ask("location.href") == app + "?from=frame", 15, "the app page to answer")
        assert launched(shell) == [away, MARKER], launched(shell)
    finally:
        httpd.shutdown()
        httpd.server_close()


if __name__ == "__main__":
    suite.main()
