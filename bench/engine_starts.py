#!/usr/bin/python3
"""Starts the shell again and again while other work keeps every core busy, and prints how
many starts showed the app page, how long that took, and how often the web engine ended the
shell and it was started again.

Run it as the end-to-end tests run (a display, a session bus, the test build's free port):

    tests/e2e/run-isolated xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \\
        /usr/bin/python3 bench/engine_starts.py --binary build/test/brindel-desktop \\
        --no-windows-binary build/test/tests/brindel-desktop-no-windows --version 0.4.5 \\
        --origin http://127.0.0.1:38927 --app-id com.brindel.Desktop

BRINDEL_STARTS (100) sets the number of starts, BRINDEL_BUSY (one per core) the busy
processes. The starts cycle through homes of 20, 80, 150 and 200 characters, each with and
without XDG_RUNTIME_DIR.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from brindel_e2e import Suite  # noqa: E402

suite = Suite("engine_starts")
BUSY = "while True: pass"


def home_of_length(n):
    top = tempfile.mkdtemp(prefix="h", dir="/tmp")
    path = top
    while len(path) < n:
        path = os.path.join(path, "d" * min(30, max(1, n - len(path) - 1)))
    os.makedirs(path, exist_ok=True)
    return path, top


@suite.check("starts under load", shell=False)
def starts(t):
    count = int(os.environ.get("BRINDEL_STARTS", "100"))
    busy = [subprocess.Popen([sys.executable, "-c", BUSY]) for _ in range(int(os.environ.get("BRINDEL_BUSY",
                                                                                          os.cpu_count())))]
    runtime = tempfile.mkdtemp(dir=t.tmp)
    shown, failed, restarts, times = 0, [], 0, []
    try:
        for i in range(count):
            length = (20, 80, 150, 200)[i % 4]
            with_runtime = (i // 4) % 2 == 1
            home, top = home_of_length(length)
            began = time.monotonic()
            shell = t.start_shell(home=home, env={"XDG_RUNTIME_DIR": runtime if with_runtime else None}, wait=False)
            try:
                shell.wait_loaded(90)
                times.append(time.monotonic() - began)
                shown += 1
            except AssertionError as e:
                failed.append("start %d (home %d, runtime %s): %s" % (i + 1, length, with_runtime, e))
            window = shell.pid
            shell.proc.send_signal(signal.SIGTERM)
            try:
                shell.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                failed.append("start %d did not end on SIGTERM" % (i + 1))
            shell.stop()
            t.bus.settle_after_exit(window)
            with open(shell.log_path, errors="replace") as f:
                restarts += f.read().count("starting it again")
            shutil.rmtree(top, ignore_errors=True)
    finally:
        for p in busy:
            p.kill()
            p.wait()
    print("starts: %d, app page shown: %d, shell started again by the supervisor: %d" % (count, shown, restarts))
    if times:
        print("start to page: median %.2f s, max %.2f s" % (statistics.median(times), max(times)))
    for line in failed:
        print("  " + line)


if __name__ == "__main__":
    suite.main()
