#!/usr/bin/python3
"""A page's dialogs never hold the user: an alert loop gives way to F5 and Ctrl+Q, print()
opens a dialog only on a click, one at a time, and a frame of another origin opens none. A
page that closes itself never leaves a broken chat behind."""
import os
import shutil
import time

from brindel_e2e import Skip, Suite, answering, wait_until, x
from native_ui import dialogs, press, reload_by_f5
from other_origin_test import SYSTEM_BUNDLE, make_certificates, serve_https_page

suite = Suite("dialogs")


def beacon(t, kind, extra="{}"):
    """Script that reports `kind` to the test at once, also from a page about to block."""
    return "navigator.sendBeacon('/report?gen=%d', JSON.stringify(Object.assign({kind: '%s'}, %s)))" % (
        t.server.generation, kind, extra)


def script_dialogs(shell):
    return [d for d in dialogs(shell) if d[1].endswith(" says")]


def print_dialogs(shell):
    return [d for d in dialogs(shell) if d[1] == "Print"]


def start_alert_loop(t):
    """The page alerts in a loop; it says when it begins, and again after 2,000 alerts that
    returned with nobody answering."""
    t.shell.run("setTimeout(() => { %s; for (let n = 1; ; n++) { alert('again'); if (n === 2000) %s; } }, 300); 1"
                % (beacon(t, "looping"), beacon(t, "answered")))


def new_dialog(shell, seen, what):
    """Waits for a script dialog other than those in `seen` and adds it there."""
    found = wait_until(lambda: [d for d in script_dialogs(shell) if d[0] not in seen], 15, what)
    seen.add(found[0][0])
    return found[0]


@suite.check("an alert loop: F5 brings the app page back, two dialogs at most, and Ctrl+Q quits")
def alert_loop(t):
    shell = t.shell
    seen = set()
    # F5 as soon as the loop runs.
    start_alert_loop(t)
    wait_until(lambda: t.server.of_kind("looping"), 15, "the loop to begin")
    reload_by_f5(t)
    wait_until(lambda: not script_dialogs(shell), 5, "the dialog to go with the page")
    answering(shell)

    # Escape on two dialogs; the rest are answered at once, and F5 still reloads.
    start_alert_loop(t)
    for which in ("first", "second"):
        new_dialog(shell, seen, "the %s dialog of the loop" % which)
        press(shell, "Escape")
    wait_until(lambda: t.server.of_kind("answered"), 15, "the loop's later alerts to be answered at once")
    assert not script_dialogs(shell), script_dialogs(shell)
    reload_by_f5(t, " in the loop of unshown dialogs")
    answering(shell)

    # Ctrl+Q over a dialog.
    start_alert_loop(t)
    new_dialog(shell, seen, "a dialog of the third loop")
    pressed = time.monotonic()
    press(shell, "ctrl+q")
    try:
        status = shell.proc.wait(timeout=5)
    except Exception:
        raise AssertionError("Ctrl+Q did not quit within 5 s over a dialog")
    print("the shell quit %.1f s after Ctrl+Q over a dialog" % (time.monotonic() - pressed))
    assert status == 0, status


PRINT_PAGE = """
(() => {
  const button = document.createElement('button');
  button.id = 'print';
  button.textContent = 'Print';
  button.style.cssText = 'position:fixed;left:20px;top:20px;width:200px;height:60px;z-index:2147483647';
  button.onclick = () => print();
  document.body.append(button);
  let n = 0;
  setInterval(() => { print(); n++; if (n %% 6 === 0) %s; }, 500);
  return 1;
})()"""


def click_print_button(shell):
    """Clicks the page's print button with the real pointer, once the page has seen the
    pointer over it; waits for nothing after, since print() holds the page."""
    rect = shell.run("""(() => { const b = document.getElementById('print'); const r = b.getBoundingClientRect();
        window.__e2eOver = false;
        b.addEventListener('mousemove', () => { window.__e2eOver = true; });
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()""")
    for dx in (1, 0):
        x("xdotool", "mousemove", "--window", shell.wid, str(rect[0] + dx), str(rect[1]))
    wait_until(lambda: shell.run("window.__e2eOver"), 10, "the page to see the pointer")
    x("xdotool", "click", "1")


def printed(t):
    """How many print() calls of the interval have returned, as the page last said."""
    return max([r["n"] for r in t.server.of_kind("printed")], default=0)


def watch_print_dialogs(shell, seen):
    """Notes every print dialog on screen in `seen`; returns them."""
    found = print_dialogs(shell)
    seen.update(d[0] for d in found)
    return found


@suite.check("print() every 500 ms opens nothing; a click on its button opens exactly one dialog; Escape closes it")
def print_only_on_click(t):
    shell = t.shell
    t.shell.run(PRINT_PAGE % beacon(t, "printed", "{n}"))
    seen = set()
    wait_until(lambda: watch_print_dialogs(shell, seen) or printed(t) >= 12, 30,
               "12 print() calls without a click")
    assert not seen and printed(t) >= 12, "a print dialog without a click: %r" % print_dialogs(shell)

    click_print_button(shell)
    wait_until(lambda: watch_print_dialogs(shell, seen), 30, "the print dialog after the click")
    press(shell, "Escape")
    wait_until(lambda: not watch_print_dialogs(shell, seen), 10, "Escape to close the print dialog")
    # The interval goes on asking; nothing more opens.
    after = printed(t)
    wait_until(lambda: watch_print_dialogs(shell, seen) or printed(t) >= after + 12, 30,
               "12 more print() calls")
    assert len(seen) == 1, "print dialogs: %r" % seen
    assert shell.run("1") == 1


@suite.check("Ctrl+Q quits over an open print dialog")
def quit_over_print_dialog(t):
    shell = t.shell
    shell.run("""(() => { const b = document.createElement('button'); b.id = 'print'; b.textContent = 'Print';
        b.style.cssText = 'position:fixed;left:20px;top:20px;width:200px;height:60px;z-index:2147483647';
        b.onclick = () => print(); document.body.append(b); return 1; })()""")
    click_print_button(shell)
    wait_until(lambda: print_dialogs(shell), 30, "the print dialog")
    press(shell, "ctrl+q")
    try:
        status = shell.proc.wait(timeout=5)
    except Exception:
        raise AssertionError("Ctrl+Q did not quit within 5 s over the print dialog")
    assert status == 0, status


# The frame tells the page, which tells the test (an https frame may not fetch from http).
FRAME_PAGE = """<!doctype html><title>frame</title><script>
const began = performance.now();
alert('from another origin');
const answers = [confirm('sure?'), prompt('name?')];
parent.postMessage({answers, waited: performance.now() - began}, '*');
</script>"""


@suite.check("alert, confirm and prompt of a frame of another origin open no dialog", shell=False)
def cross_origin_frame(t):
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("openssl"):
        raise Skip("a frame of another origin needs root, unshare and openssl")
    crt, key, bundle = make_certificates(t.tmp)
    httpd = serve_https_page(t.opts.other_port, crt, key, lambda: FRAME_PAGE.encode())
    try:
        wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" %s && exec "$1"' % SYSTEM_BUNDLE, bundle]
        shell = t.start_shell(wrapper)
        shell.run("window.addEventListener('message', (e) => __e2eReport(Object.assign({kind: 'frame'}, e.data)));"
                  "const f = document.createElement('iframe'); f.src = 'https://localhost:%d/frame'; "
                  "document.body.append(f); 1" % t.opts.other_port)
        report = wait_until(lambda: t.server.of_kind("frame"), 30, "the frame's report")[0]
        assert report["answers"] == [False, None], report
        assert not script_dialogs(shell), script_dialogs(shell)
        print("the frame's alert returned after %.0f ms" % report["waited"])
        # The page's own dialogs still show.
        shell.run("setTimeout(() => alert('from the page'), 0); 1")
        wait_until(lambda: script_dialogs(shell), 15, "the page's own dialog")
    finally:
        httpd.shutdown()
        httpd.server_close()


@suite.check("window.close() of the page, or of a frame of its origin, is refused: the chat keeps its "
             "storage and its requests")
def page_closes_itself(t):
    shell = t.shell
    # Right after the start the window's history holds one page: the engine lets a script
    # close such a window, and it tears the page down at once.
    t.server.pages["/e2e/same-origin"] = "<!doctype html><body>a frame of the page's origin</body>"
    shell.run("""localStorage.setItem('kept', 'yes');
                 const f = document.createElement('iframe'); f.src = '/e2e/same-origin';
                 f.onload = () => setTimeout(() => {
                   window.close();
                   f.contentWindow.top.close();
                   f.contentWindow.close.call(window);
                   %s;
                 }, 0);
                 document.body.append(f); 1""" % beacon(t, "closed", "{storage: String(localStorage.getItem('kept')), "
                                                                   "closed: window.closed}"))
    # A page the engine tore down can no longer send this: its requests fail.
    report = wait_until(lambda: t.server.of_kind("closed"), 15, "the page's report after window.close()")[0]
    assert report == {"kind": "closed", "storage": "yes", "closed": False}, report
    assert shell.run("localStorage.getItem('kept')") == "yes"
    assert shell.proc.poll() is None, "the shell ended"
    assert x("xdotool", "search", "--onlyvisible", "--pid", str(shell.pid), "--name", "^Brindel$"), "the window went"


FRAME_THAT_CLOSES = """<!doctype html><body style="margin:0">
<button id="close" style="width:300px;height:120px" onclick="top.close()">close</button>
<script>addEventListener('mousemove', () => parent.postMessage('moved', '*'), {once: true});</script>
</body>"""


@suite.check("a frame of another site that the user clicked calling top.close() closes the window "
             "as Ctrl+W does", shell=False)
def other_site_frame_closes_the_window(t):
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("openssl"):
        raise Skip("a frame of another origin needs root, unshare and openssl")
    crt, key, bundle = make_certificates(t.tmp)
    httpd = serve_https_page(t.opts.other_port, crt, key, lambda: FRAME_THAT_CLOSES.encode())
    try:
        wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" %s && exec "$1"' % SYSTEM_BUNDLE, bundle]
        shell = t.start_shell(wrapper)
        shell.run("""new Promise((resolve) => { window.__moved = false;
                     window.addEventListener('message', (e) => { if (e.data === 'moved') window.__moved = true; });
                     const f = document.createElement('iframe'); f.src = 'https://localhost:%d/frame';
                     f.style.cssText = 'position:fixed;left:200px;top:200px;width:300px;height:120px;border:0';
                     f.onload = () => resolve(1); document.body.append(f); })""" % t.opts.other_port)
        x("xdotool", "windowraise", shell.wid)
        for dx in (1, 0):
            x("xdotool", "mousemove", "--window", shell.wid, str(350 + dx), "260")
        wait_until(lambda: shell.ask("window.__moved"), 10, "the frame to see the pointer")
        x("xdotool", "click", "1")
        # The engine has torn the page down by now: a window left open would hold a broken chat.
        status = shell.wait_exit(20)
        assert status == 0, "the shell exited with status %d" % status
    finally:
        httpd.shutdown()
        httpd.server_close()


if __name__ == "__main__":
    suite.main()
