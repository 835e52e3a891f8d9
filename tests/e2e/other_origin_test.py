#!/usr/bin/python3
"""A page of another origin in the main window is an ordinary page: its titles are no commands.

The other origin is https on localhost, served on the port after the app's with a certificate
from a throw-away CA, trusted only inside a private mount namespace in which the system CA
bundle also holds that CA."""
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import threading

from brindel_e2e import SKIP, Suite, require_free_port, wait_until

OTHER_PAGE = b"""<!doctype html><title>Other</title><script>
setTimeout(() => { document.title = '__BRINDEL_NOTIFY__:{"title":"evil"}'; }, 100);
setTimeout(() => { document.title = '__BRINDEL_NOTIFY_PERMISSION__'; }, 300);
setTimeout(() => { document.title = '(9) other'; }, 500);
</script>"""

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def make_certificates(tmp):
    """A throw-away CA, a certificate for localhost, and a copy of the system bundle that
    also trusts the CA. Returns (certificate, key, bundle)."""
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
        with open(SYSTEM_BUNDLE, "rb") as system:
            out.write(system.read())
        with open(ca_crt, "rb") as ours:
            out.write(ours.read())
    return crt, key, bundle


def serve_https_page(port, crt, key, page):
    """Serves what `page()` returns, over TLS with the throw-away CA's certificate, at every path."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            body = page()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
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


suite = Suite("other-origin")


@suite.check("a page of another origin cannot raise a notification or a permission request", shell=False)
def other_origin_cannot_notify(t):
    crt, key, bundle = make_certificates(t.tmp)
    httpd = serve_https_page(t.opts.other_port, crt, key, lambda: OTHER_PAGE)
    try:
        wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" %s && exec "$1"' % SYSTEM_BUNDLE, bundle]
        shell = t.start_shell(wrapper)
        bus = t.bus
        wait_until(lambda: bus.count("GetCapabilities") >= 1, 15, "the permission request at start-up")
        # A count on the launcher, so that clearing it is a change the launcher is sent.
        shell.title("(2) Chat")
        wait_until(lambda: bus.badges and bus.badges[-1][1:] == (2, True), 10, "the badge 2")
        before_notify, before_perm, badges_before = len(bus.notifies()), bus.count("GetCapabilities"), len(bus.badges)
        t.server.send_command("location.href = 'https://localhost:%d/other'" % t.opts.other_port)
        # The page's titles come 200 ms apart and the shell sends its calls and signals on one
        # bus connection, in order: once the badge of the last title is here, a Notify or a
        # permission request for the earlier ones would be here too.
        wait_until(lambda: any(b[1] == 9 for b in bus.badges[badges_before:]), 30,
                   "the other origin's ordinary title")
        assert len(bus.notifies()) == before_notify, bus.notifies()[before_notify:]
        assert bus.count("GetCapabilities") == before_perm
        # Its command titles were ordinary titles: no count, so the badge was cleared.
        assert (0, False) in [(b[1], b[2]) for b in bus.badges[badges_before:]], bus.badges
        assert shell.proc.poll() is None, "the shell ended"
    finally:
        httpd.shutdown()
        httpd.server_close()


if __name__ == "__main__":
    missing = [tool for tool in ("unshare", "openssl") if not shutil.which(tool)]
    if os.geteuid() != 0 or missing:
        print("skip: the other-origin test needs root, unshare and openssl (missing: %s)" % (missing or "root"))
        sys.exit(SKIP)
    suite.main()
