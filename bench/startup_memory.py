#!/usr/bin/python3
"""Start-up time and memory of the shell beside the bare engine (WebKitGTK's MiniBrowser).

Run under a display and a bus of its own:
  xvfb-run -a dbus-run-session -- /usr/bin/python3 bench/startup_memory.py \
      --shell build/test/brindel-desktop --port 38927 [--runs 7]

Both load the same loopback page; the page reports its load event to this script's
server. Prints, per program, the median time from process start to the first
load-finished and the median resident memory of the whole process tree 2 s after load.
"""
import argparse
import http.server
import os
import statistics
import subprocess
import threading
import time

PAGE = b"""<!doctype html><html><head><title>(1) Bench</title></head>
<body><h1>Bench page</h1><p>Some text.</p>
<script>addEventListener('load', () => fetch('/loaded', {method: 'POST'}));</script>
</body></html>"""

MINIBROWSER_CANDIDATES = [
    "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "/usr/libexec/webkit2gtk-4.1/MiniBrowser",
]


class Server:
    def __init__(self, port):
        self.loaded = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(PAGE)))
                self.end_headers()
                self.wfile.write(PAGE)

            def do_POST(self):
                self.send_response(204)
                self.end_headers()
                outer.loaded.set()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()


def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return pids


def rss_kib(pid):
    total = 0
    for p in tree(pid):
        try:
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def measure(cmd, server):
    server.loaded.clear()
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=dict(os.environ, GDK_DEBUG="no-portals"))
    try:
        if not server.loaded.wait(60):
            raise RuntimeError("no load event from " + cmd[0])
        elapsed = time.monotonic() - start
        time.sleep(2.0)
        return elapsed, rss_kib(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shell", required=True)
    ap.add_argument("--port", type=int, default=38927)  # the test build's app origin
    ap.add_argument("--runs", type=int, default=7)
    opts = ap.parse_args()
    server = Server(opts.port)
    url = "http://127.0.0.1:%d/app" % opts.port
    mini = next((c for c in MINIBROWSER_CANDIDATES if os.path.exists(c)), None)
    programs = [("brindel-desktop", [opts.shell])]
    if mini:
        programs.append(("MiniBrowser", [mini, url]))
    results = {name: [] for name, _ in programs}
    for _ in range(opts.runs):
        for name, cmd in programs:  # side by side, alternating, in the same run
            results[name].append(measure(cmd, server))
    print("%-16s %22s %26s" % ("program", "first load (median ms)", "tree RSS (median MiB)"))
    for name, runs in results.items():
        t = statistics.median(r[0] for r in runs) * 1000
        m = statistics.median(r[1] for r in runs) / 1024
        print("%-16s %22.0f %26.1f" % (name, t, m))


if __name__ == "__main__":
    main()
