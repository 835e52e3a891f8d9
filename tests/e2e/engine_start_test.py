#!/usr/bin/python3
"""The web engine starts the page's process wherever the shell runs, and the shell never
vanishes because the engine could not: homes of every length, with and without a runtime
folder, and page processes killed the moment they start."""
import glob
import os
import shutil
import signal
import stat
import tempfile
import time

from brindel_e2e import Skip, Suite, wait_until
from sandbox_test import namespaces_available

suite = Suite("engine_start")


def folder_of_length(parent, n):
    """A new folder under `parent` whose path is exactly n characters long, and the folder
    made in `parent` that holds it."""
    top = tempfile.mkdtemp(prefix="h", dir=parent)
    path = top
    while len(path) < n:
        path = os.path.join(path, "d" * min(30, max(1, n - len(path) - 1)))
    assert len(path) == n, (path, n)
    os.makedirs(path, mode=0o700, exist_ok=True)
    return path, top


def main_loads(t):
    return [r for r in t.server.of_kind("globals") if r.get("where") == "main"]


def sandboxed(shell):
    pids = wait_until(shell.web_processes, 15, "a web process of the shell")
    mine = os.readlink("/proc/%d/ns/mnt" % shell.pid)
    return all(os.readlink("/proc/%d/ns/mnt" % pid) != mine for pid in pids)


def runtime_dir_of(shell):
    with open("/proc/%d/environ" % shell.pid, "rb") as f:
        env = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
    value = env.get(b"XDG_RUNTIME_DIR")
    return value.decode() if value is not None else None


def end_with_sigterm(t, shell):
    window = shell.pid
    shell.proc.send_signal(signal.SIGTERM)
    assert shell.wait_exit() == 0
    t.bus.settle_after_exit(window)


@suite.check("homes of 20 to 200 characters, with a runtime folder, without, and with one too long for a "
             "socket: the app page shows, sandboxed", shell=False)
def homes_and_runtime_folders(t):
    why = namespaces_available()
    if why:
        raise Skip(why)
    short_runtime = tempfile.mkdtemp(dir=t.tmp)
    long_runtime, _ = folder_of_length(t.tmp, 100)
    cases = [(n, None) for n in (20, 80, 150, 200)] + [(n, short_runtime) for n in (20, 80, 150, 200)]
    cases += [(200, long_runtime)]
    homes = []  # in /tmp itself: the shortest home is shorter than t.tmp
    try:
        for length, runtime in cases:
            case = "home of %d characters, XDG_RUNTIME_DIR %s" % (length, runtime)
            home, top = folder_of_length("/tmp", length)
            homes.append(top)
            shell = t.start_shell(home=home, env={"XDG_RUNTIME_DIR": runtime}, wait=False)
            try:
                shell.wait_loaded(60)
            except AssertionError as e:
                raise AssertionError("%s: %s" % (case, e))
            assert main_loads(t)[-1]["desktop"] is True, case
            assert sandboxed(shell), case
            with open(shell.log_path, errors="replace") as f:
                log = f.read()
            assert "without the sandbox" not in log, (case, log)
            end_with_sigterm(t, shell)
    finally:
        for top in homes:
            shutil.rmtree(top, ignore_errors=True)


@suite.check("each new page process killed the moment it starts, 20 times: the shell stays and the app "
             "page comes back")
def page_processes_killed_at_start(t):
    shell = t.shell
    killed = set()
    for _ in range(20):
        def new_ones():
            assert shell.proc.poll() is None, "the shell ended with status %d" % shell.proc.returncode
            return [pid for pid in shell.web_processes() if pid not in killed]
        # As soon as it appears: the window in which the engine cannot take the loss.
        end = time.monotonic() + 60
        while not (fresh := new_ones()):
            assert time.monotonic() < end, "no new page process within 60 s"
            time.sleep(0.002)
        for pid in fresh:
            killed.add(pid)
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    loads = len(main_loads(t))

    def answering():
        assert shell.proc.poll() is None, "the shell ended with status %d" % shell.proc.returncode
        try:
            return shell.run("6 * 7", timeout=2) == 42
        except AssertionError:
            return False
    wait_until(answering, 120, "the app page to come back")
    assert len(main_loads(t)) > loads and main_loads(t)[-1]["desktop"] is True, main_loads(t)
    # In a window of the shell, as a user would find it.
    shell.wait_loaded(15)
    with open(shell.log_path, errors="replace") as f:
        print("the engine ended the shell %d times; it was started again each time"
              % f.read().count("starting it again"))


@suite.check("without XDG_RUNTIME_DIR the engine's sockets live in a folder of the shell's own, gone "
             "with the shell", shell=False)
def private_runtime_folder(t):
    shell = t.start_shell(env={"XDG_RUNTIME_DIR": None})
    assert shell.run("6 * 7") == 42
    runtime = runtime_dir_of(shell)
    assert runtime, "the shell runs without XDG_RUNTIME_DIR"
    assert not runtime.startswith(shell.home), runtime
    st = os.stat(runtime)
    assert stat.S_IMODE(st.st_mode) == 0o700 and st.st_uid == os.getuid(), (runtime, oct(st.st_mode))
    assert glob.glob(os.path.join(runtime, "webkitgtk", "bus-proxy-*")), os.listdir(runtime)
    # Nothing of the engine's sockets and launch records under the home.
    for leftover in ("webkitgtk", ".flatpak"):
        assert not os.path.exists(os.path.join(shell.home, ".cache", leftover)), leftover
    end_with_sigterm(t, shell)
    if runtime != "/run/user/%d" % os.getuid():
        assert not os.path.exists(runtime), os.listdir(runtime)


if __name__ == "__main__":
    suite.main()
