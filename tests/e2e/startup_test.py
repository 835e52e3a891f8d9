#!/usr/bin/python3
"""Start-up and shut-down of the shell: the failures with status 101 and the keys that end it."""
import os
import subprocess

from brindel_e2e import Suite, x

suite = Suite("startup")


@suite.check("empty window list exits 101 with its message, shows no window and asks nothing", shell=False)
def empty_window_list(t):
    proc = subprocess.Popen([t.opts.no_windows_binary], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=dict(os.environ, GDK_DEBUG="no-portals"), start_new_session=True)
    _, stderr = proc.communicate(timeout=30)
    assert proc.returncode == 101, proc.returncode
    assert "Failed to setup app: Missing Brindel window configuration" in stderr, stderr
    t.bus.settle_after_exit(proc.pid)
    assert t.bus.calls == [], t.bus.calls
    assert x("xdotool", "search", "--onlyvisible", "--name", "^Brindel$") == ""


@suite.check("no display: status 101 with the start-up message", shell=False)
def no_display(t):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    proc = subprocess.run([t.opts.binary], capture_output=True, text=True, timeout=30, env=env)
    assert proc.returncode == 101, proc.returncode
    assert proc.stderr.startswith("Unable to start Brindel: "), proc.stderr


@suite.check("Ctrl+W closes the window and the process exits 0")
def close_exits_zero(t):
    t.shell.key("ctrl+w")
    assert t.shell.wait_exit() == 0


@suite.check("Ctrl+Q quits with status 0")
def quit_exits_zero(t):
    t.shell.key("ctrl+q")
    assert t.shell.wait_exit() == 0


if __name__ == "__main__":
    suite.main()
