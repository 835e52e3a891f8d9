#!/usr/bin/python3
"""Certificate trouble of the app origin is named, never a way around it.

The test build's app origin is plain http on loopback, and a certificate is only ever met over
https; so this group runs another build of the same shell whose app origin is
https://localhost:PORT (the next port: --https-binary, made by the e2e_https_origin_build
fixture). The page server of the fixture answers there too, over TLS, with a certificate of a
throw-away CA: one that the shell trusts (the system CA bundle holds the CA inside a private
mount namespace, as in the other-origin group), or one from a CA it does not know, one that
has expired, or one issued for another name."""
import atexit
import http.server
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse

from brindel_e2e import SKIP, Suite, main_loads, require_free_port, wait_until, x
from native_ui import info_bar
from other_origin_test import SYSTEM_BUNDLE, make_certificates

suite = Suite("certificates")

CA_CONFIG = """[ ca ]
default_ca = e2e
[ e2e ]
database = {dir}/index.txt
new_certs_dir = {dir}
serial = {dir}/serial
default_md = sha256
policy = anything
unique_subject = no
[ anything ]
commonName = supplied
"""


def run(*args):
    subprocess.run(args, check=True, capture_output=True, timeout=60)


class Certificates:
    """A trusted throw-away CA with certificates for localhost (good, expired) and for
    another name, and a CA nobody trusts with one for localhost."""

    def __init__(self, tmp):
        folder = os.path.join(tmp, "certificates")
        os.makedirs(folder)
        self.good, self.good_key, self.bundle = make_certificates(folder)
        ca_crt, ca_key = os.path.join(folder, "ca.crt"), os.path.join(folder, "ca.key")
        self.folder = folder
        self.expired = self._leaf("expired", "localhost", ca_crt, ca_key,
                                  dates=("20200101000000Z", "20200201000000Z"))
        self.other_name = self._leaf("other-name", "other.example", ca_crt, ca_key)
        stranger_crt, stranger_key = os.path.join(folder, "stranger.crt"), os.path.join(folder, "stranger.key")
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", stranger_key, "-out", stranger_crt,
            "-days", "2", "-subj", "/CN=Nobody's CA")
        self.unknown_issuer = self._leaf("unknown-issuer", "localhost", stranger_crt, stranger_key)

    def _leaf(self, name, host, ca_crt, ca_key, dates=None):
        """Returns (certificate, key) for `host`, signed by the CA; `dates` as (not before, not after)."""
        key, csr, crt = (os.path.join(self.folder, name + ext) for ext in (".key", ".csr", ".crt"))
        ext = os.path.join(self.folder, name + ".ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\n" % host)
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + host)
        if dates is None:
            run("openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
                "-out", crt, "-days", "2", "-extfile", ext)
        else:
            # Only `openssl ca` sets dates in the past.
            config = os.path.join(self.folder, name + ".cnf")
            with open(config, "w") as f:
                f.write(CA_CONFIG.format(dir=self.folder))
            open(os.path.join(self.folder, "index.txt"), "a").close()
            with open(os.path.join(self.folder, "serial"), "w") as f:
                f.write("1000\n")
            run("openssl", "ca", "-batch", "-config", config, "-cert", ca_crt, "-keyfile", ca_key, "-in", csr,
                "-out", crt, "-startdate", dates[0], "-enddate", dates[1], "-extfile", ext, "-notext")
        return crt, key


class TlsPageServer(http.server.ThreadingHTTPServer):
    """The fixture's page server over TLS with one certificate, counting the connections
    the shell opens (each one an attempt, whether its handshake succeeds or not)."""
    daemon_threads = True

    def __init__(self, port, handler, certificate):
        require_free_port(port)
        super().__init__(("127.0.0.1", port), handler)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(*certificate)
        self.attempts = 0
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def get_request(self):
        conn, address = self.socket.accept()
        self.attempts += 1
        # The handshake here: one the client refuses ends as an OSError, which the server drops.
        conn.settimeout(10)
        try:
            return self.context.wrap_socket(conn, server_side=True), address
        except (ssl.SSLError, OSError):
            conn.close()
            raise

    def close(self):
        self.shutdown()
        self.server_close()


def trusting(bundle):
    """A wrapper that runs the shell where the system CA bundle also holds the throw-away CA."""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" %s && exec "$1"' % SYSTEM_BUNDLE, bundle]


def port_of(origin):
    return urllib.parse.urlsplit(origin).port


def start_https_shell(t, certificates, wait):
    shell = t.start_shell(trusting(certificates.bundle), binary=t.opts.https_binary, wait=wait)
    if not wait:
        shell.wid = wait_until(
            lambda: x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(shell.pid),
                      "--name", "^Brindel$").split("\n")[0], 30, "the main window")
    return shell


def bar_text(shell):
    bar = info_bar(shell.pid)
    return bar.text if bar else ""


certificates = None


@suite.check("a certificate the computer trusts: the chat loads over https", shell=False)
def trusted_certificate_loads(t):
    server = TlsPageServer(port_of(t.opts.https_origin), t.server._handler, (certificates.good, certificates.good_key))
    try:
        start_https_shell(t, certificates, wait=True)
        assert main_loads(t)[-1]["location"] == t.opts.https_origin, main_loads(t)[-1]
        assert main_loads(t)[-1]["origin"] == t.opts.https_origin
    finally:
        server.close()


CASES = [
    ("from a CA nobody trusts", "unknown_issuer", "is not from an issuer this computer trusts"),
    ("expired", "expired", "has expired, or this computer's clock is wrong"),
    ("issued for another name", "other_name", "was issued for another name"),
]


def refused_certificate_named(t, what, attribute, cause):
    host = urllib.parse.urlsplit(t.opts.https_origin).netloc
    server = TlsPageServer(port_of(t.opts.https_origin), t.server._handler, getattr(certificates, attribute))
    try:
        shell = start_https_shell(t, certificates, wait=False)
        text = wait_until(lambda: "not secure" in bar_text(shell) and bar_text(shell), 30,
                          lambda: "the bar to say the connection is not secure, not %r" % bar_text(shell))
        print("the bar: %r" % text)
        expected = (r"The connection to the chat is not secure\. The certificate of %s %s\. "
                    r"Trying again (now…|in \d+ s\.)" % (re.escape(host), re.escape(cause)))
        assert re.fullmatch(expected, text), text
        # No way past the certificate: the bar's one button tries again.
        assert sorted(info_bar(shell.pid).buttons) == ["Try now"], info_bar(shell.pid)
        attempts = server.attempts
        wait_until(lambda: server.attempts > attempts, 15, "another attempt")
        assert not main_loads(t), "the page loaded: %r" % main_loads(t)
    finally:
        server.close()


for _what, _attribute, _cause in [
        ("from an issuer nobody trusts", "unknown_issuer", "is not from an issuer this computer trusts"),
        ("that has expired", "expired", "has expired, or this computer's clock is wrong"),
        ("issued for another name", "other_name", "was issued for another name")]:
    suite.check("a certificate %s: the bar names that cause with the host, the page never loads, and it is tried "
                "again" % _what, shell=False)(
        lambda t, what=_what, attribute=_attribute, cause=_cause: refused_certificate_named(t, what, attribute, cause))


if __name__ == "__main__":
    opts_given = "--https-binary" in sys.argv
    missing = [tool for tool in ("unshare", "openssl") if not shutil.which(tool)]
    if os.geteuid() != 0 or missing or not opts_given:
        print("skip: the certificates test needs root, unshare, openssl and an https build (missing: %s)"
              % (missing or ("root" if os.geteuid() != 0 else "--https-binary")))
        sys.exit(SKIP)
    made = tempfile.mkdtemp(prefix="brindel-e2e-certificates-")
    atexit.register(shutil.rmtree, made, True)
    certificates = Certificates(made)
    suite.main()
