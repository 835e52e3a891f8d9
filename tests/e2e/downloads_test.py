#!/usr/bin/python3
"""Downloads: into the user's download folder, never over an existing file; only on a
press of the user's, and a page that floods gets a few and one notice; never left looking
finished when the end of the session cut one off."""
import http.server
import json
import os
import shutil
import signal
import ssl
import tempfile
import threading

from brindel_e2e import Skip, Suite, require_free_port, wait_until
from other_origin_test import SYSTEM_BUNDLE, make_certificates


def has_content(path, text):
    try:
        with open(path) as f:
            return f.read() == text
    except FileNotFoundError:
        return False


suite = Suite("downloads")


@suite.check("downloads land in the download folder and never overwrite")
def downloads_never_overwrite(t):
    shell = t.shell
    folder = shell.downloads()
    # One at a time: each name is chosen against the files already there.
    for name in ["report.txt", "report (1).txt", "report (2).txt"]:
        shell.run("document.getElementById('download').click(); 1")
        wait_until(lambda: has_content(os.path.join(folder, name), "report body\n"), 20, "the download " + name)
    assert sorted(os.listdir(folder)) == ["report (1).txt", "report (2).txt", "report.txt"], os.listdir(folder)


@suite.check("a private attachment marked for download is saved in place under its own name, not opened")
def attachment_download(t):
    shell = t.shell
    folder = shell.downloads()
    shell.run("document.getElementById('attachment-download').click(); 1")
    wait_until(lambda: has_content(os.path.join(folder, "minutes.txt"), "minutes\n"), 20, "the attachment download")
    assert os.listdir(folder) == ["minutes.txt"], os.listdir(folder)
    marker = "https://marker.example/after-download"
    shell.open_marker(marker)
    assert shell.opener_lines() == [["1", marker]], shell.opener_lines()


@suite.check("a name too long for the engine's temporary file is saved shortened, its extension kept")
def long_name_is_saved(t):
    bus, shell = t.bus, t.shell
    folder = shell.downloads()
    suggested = "\u4e2d" * 84 + ".txt"  # 256 bytes: the engine adds ".wkdownload" while it writes
    shell.run("""(() => { const a = document.createElement('a'); a.href = '/files/report.txt';
                 a.download = %s; document.body.append(a); a.click(); return 1; })()""" % json.dumps(suggested))
    told = wait_until(lambda: [a[3] for (a, _) in bus.notifies() if a[3].startswith("Download")], 20,
                      "the notice of the download's end")
    assert told[0].startswith("Downloaded "), told
    name = told[0][len("Downloaded "):]
    assert name.endswith(".txt") and suggested.startswith(name[:-4]) and len(name) < len(suggested), name
    assert os.listdir(folder) == [name] and has_content(os.path.join(folder, name), "report body\n"), os.listdir(folder)


@suite.check("a finished download is told, and a click on the notice shows the file in the file manager")
def finished_download_notice(t):
    bus, shell = t.bus, t.shell
    path = os.path.join(shell.downloads(), "report.txt")
    shell.run("document.getElementById('download').click(); 1")
    wait_until(lambda: has_content(path, "report body\n"), 20, "the download")
    nid = wait_until(lambda: [i for (a, i) in bus.notifies() if a[3] == "Downloaded report.txt"], 10,
                     lambda: "the notice of the download: %r" % bus.notifies())[0]
    args = [a for (a, i) in bus.notifies() if i == nid][0]
    assert args[0] == "Brindel" and args[1] == 0 and "default" in args[5], args
    bus.emit("ActionInvoked", "(us)", (nid, "default"))
    shown = wait_until(lambda: [c["args"] for c in bus.calls if c["method"] == "ShowItems"], 10,
                       "the file manager to be asked")
    assert shown[0][0] == ["file://" + path], shown
    # The page's own click callback is not called for the shell's notice.
    assert shell.run("window.__e2eClicks.length") == 0


@suite.check("without a file manager, a click on the notice opens the download folder")
def notice_click_without_file_manager(t):
    bus, shell = t.bus, t.shell
    bus.file_manager_answers = False
    folder = shell.downloads()
    shell.run("document.getElementById('download').click(); 1")
    nid = wait_until(lambda: [i for (a, i) in bus.notifies() if a[3] == "Downloaded report.txt"], 20,
                     lambda: "the notice of the download: %r" % bus.notifies())[0]
    bus.emit("ActionInvoked", "(us)", (nid, "default"))
    wait_until(lambda: shell.opener_lines(), 10, "the folder to be opened")
    shell.settle_opener()
    assert shell.opener_lines() == [["1", "file://" + folder]], shell.opener_lines()
    assert [c for c in bus.calls if c["method"] == "ShowItems"], "the file manager is asked first"


@suite.check("a download that cannot be saved is told as a failure")
def failed_download_notice(t):
    bus, shell = t.bus, t.shell
    # A file where the download folder should be: nothing can be saved there, even as root.
    with open(shell.downloads(), "w") as f:
        f.write("not a folder\n")
    shell.run("document.getElementById('download').click(); 1")
    wait_until(lambda: [a for (a, _) in bus.notifies() if a[3] == "Download failed: report.txt"], 20,
               lambda: "the notice of the failure: %r" % bus.notifies())
    assert not [a for (a, _) in bus.notifies() if a[3].startswith("Downloaded")], bus.notifies()


STOPPED = "Downloads stopped"


def summaries(bus):
    return [a[3] for (a, _) in bus.notifies()]


def flood(t, source, count=40, every_ms=150):
    """Starts `count` downloads from `source` (a script expression that starts one), one every
    `every_ms` ms, and waits until the page has started them all."""
    t.shell.run("""(() => { let n = 0; const timer = setInterval(() => {
                     if (n++ === %d) { clearInterval(timer); __e2eReport({kind: 'flooded'}); return; }
                     %s; }, %d); return 1; })()""" % (count, source, every_ms))
    wait_until(lambda: t.server.of_kind("flooded"), 60, "the page to start its downloads")


def click_download(t, expected):
    """A download the user clicks for: it is saved and told, and once it is, everything the
    page started before has been decided (the engine starts downloads in order)."""
    t.shell.click("document.getElementById('download')")
    wait_until(lambda: "Downloaded " + expected in summaries(t.bus), 20, "the clicked download " + expected)


@suite.check("a page starting forty downloads on its own saves three and says so once; a click still saves one")
def page_flood(t):
    bus, shell = t.bus, t.shell
    flood(t, "document.getElementById('download').click()")
    click_download(t, "report (3).txt")
    saved = sorted(os.listdir(shell.downloads()))
    told = summaries(bus)
    print("     saved %d files; notices: %r" % (len(saved), told))
    assert saved == ["report (1).txt", "report (2).txt", "report (3).txt", "report.txt"], saved
    assert told.count(STOPPED) == 1, told
    assert len([s for s in told if s.startswith("Downloaded ")]) == 4, told


FLOOD_FRAME = b"""<!doctype html><body><script>
let n = 0;
const timer = setInterval(() => {
  if (++n > 40) { clearInterval(timer); parent.postMessage('flooded', '*'); return; }
  // A link marked for download, of the frame's own origin, and a frame whose load is one.
  const a = document.createElement('a'); a.href = '/own?' + n; a.download = 'own.txt'; document.body.append(a); a.click();
  const f = document.createElement('iframe'); f.src = '/attachment?' + n; document.body.append(f);
}, 150);
</script></body>"""


def serve_other_site(port, crt, key):
    """Another site over TLS: the flooding frame, a file it links, and a file served as an
    attachment (Content-Disposition)."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            path = self.path.split("?")[0]
            if path == "/own":
                body, headers = b"own\n", {"Content-Type": "text/plain"}
            elif path == "/attachment":
                body, headers = b"attached\n", {"Content-Type": "text/plain",
                                                 "Content-Disposition": "attachment; filename=attached.txt"}
            else:
                body, headers = FLOOD_FRAME, {"Content-Type": "text/html"}
            self.send_response(200)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    require_free_port(port)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    httpd.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(crt, key)
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


@suite.check("a hidden frame of another site saves nothing on its own and is told once", shell=False)
def other_site_frame_flood(t):
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("openssl"):
        raise Skip("a frame of another site needs root, unshare and openssl")
    crt, key, bundle = make_certificates(t.tmp)
    httpd = serve_other_site(t.opts.other_port, crt, key)
    try:
        wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" %s && exec "$1"' % SYSTEM_BUNDLE, bundle]
        shell = t.start_shell(wrapper)
        shell.run("""(() => { window.addEventListener('message', (e) => {
                       if (e.data === 'flooded') __e2eReport({kind: 'flooded'}); });
                     const f = document.createElement('iframe'); f.style.display = 'none';
                     f.src = 'https://localhost:%d/frame'; document.body.append(f); return 1; })()""" % t.opts.other_port)
        wait_until(lambda: t.server.of_kind("flooded"), 60, "the frame to start its downloads")
        # The user's own download is saved, and it comes after every download the frame started.
        click_download(t, "report.txt")
        saved = sorted(os.listdir(t.shell.downloads()))
        told = summaries(t.bus)
        print("     saved %d files; notices: %r" % (len(saved), told[:5]))
        assert saved == ["report.txt"], saved
        assert told.count(STOPPED) == 1, told
    finally:
        httpd.shutdown()
        httpd.server_close()


REPORT_BYTES = 1 << 20
ARRIVED_BYTES = 20 * 1024


def serve_report(t, arrives=REPORT_BYTES, held=None):
    """Serves /files/report.pdf as a download of REPORT_BYTES bytes, of which `arrives` come
    before the server waits for `held` (an event) and goes away."""
    def send(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/pdf")
        handler.send_header("Content-Disposition", 'attachment; filename="report.pdf"')
        handler.send_header("Content-Length", str(REPORT_BYTES))
        handler.end_headers()
        handler.wfile.write(b"%" * arrives)
        handler.wfile.flush()
        if held is not None:
            held.wait(60)
    t.server.routes["/files/report.pdf"] = send


def download_report(shell):
    shell.run("""(() => { const a = document.createElement('a'); a.href = '/files/report.pdf'; a.download = '';
                 document.body.append(a); a.click(); a.remove(); return 1; })()""")


def sizes(folder):
    try:
        return {name: os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)}
    except FileNotFoundError:
        return {}


def interrupted_notices(bus):
    return [a for (a, _) in bus.notifies() if "interrupted" in a[3]]


@suite.check("a download Ctrl+C cut off: the next start removes its empty name and its partial and says so once; "
             "the same file downloads under its own name again; a stranger's files are left alone", shell=False)
def interrupted_download(t):
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    held = threading.Event()
    serve_report(t, ARRIVED_BYTES, held)
    try:
        shell = t.start_shell(home=home)
        folder = shell.downloads()
        download_report(shell)
        wait_until(lambda: sizes(folder) == {"report.pdf": 0, "report.pdf.wkdownload": ARRIVED_BYTES}, 20,
                   lambda: "the download under way (%r)" % sizes(folder))
        # Ctrl+C in the terminal the program was started from: every process of it at once.
        os.killpg(shell.proc.pid, signal.SIGINT)
        shell.wait_exit()
    finally:
        held.set()
    t.bus.settle_after_exit(shell.pid)
    assert sizes(folder) == {"report.pdf": 0, "report.pdf.wkdownload": ARRIVED_BYTES}, sizes(folder)
    # What looks the same but is not the shell's own.
    for name in ("mine.pdf", "mine.pdf.wkdownload"):
        with open(os.path.join(folder, name), "w"):
            pass
    t.bus.reset()

    again = t.start_shell(home=home)
    told = wait_until(lambda: interrupted_notices(t.bus), 15, "the notice of the interrupted download")
    assert [(a[3], a[4]) for a in told] == [(
        "Download interrupted: report.pdf",
        "Brindel was closed before the download had finished. Download it again from the chat.")], told
    assert sizes(folder) == {"mine.pdf": 0, "mine.pdf.wkdownload": 0}, sizes(folder)
    serve_report(t)
    download_report(again)
    wait_until(lambda: sizes(folder).get("report.pdf") == REPORT_BYTES, 20,
               lambda: "the download again under its own name (%r)" % sizes(folder))
    assert sorted(sizes(folder)) == ["mine.pdf", "mine.pdf.wkdownload", "report.pdf"], sizes(folder)
    again.key("ctrl+q")
    assert again.wait_exit() == 0
    t.bus.settle_after_exit(again.pid)

    t.bus.reset()
    third = t.start_shell(home=home)
    third.key("ctrl+q")
    assert third.wait_exit() == 0
    t.bus.settle_after_exit(third.pid)
    assert not interrupted_notices(t.bus), "told twice: %r" % interrupted_notices(t.bus)
    assert sorted(sizes(folder)) == ["mine.pdf", "mine.pdf.wkdownload", "report.pdf"], sizes(folder)


if __name__ == "__main__":
    suite.main()
