#!/usr/bin/python3
"""A page that stops answering, or cannot load, is never the end: F5 brings the app page back
from an endless loop, the shell restarts a page that stays unresponsive, and the bar above
the page says what is going on and when the next attempt comes."""
import re
import time

from brindel_e2e import Suite, answering, main_loads, wait_until, x
from native_ui import center, info_bar, reload_by_f5

suite = Suite("unresponsive")


def start_endless_loop(t):
    """Starts an endless loop in the page and waits until it runs: right before it loops,
    the page sends a beacon (which leaves at once, unlike a title or a fetch)."""
    t.shell.run("setTimeout(() => { navigator.sendBeacon('/report?gen=%d', JSON.stringify({kind: 'looping'}));"
                " for (;;) {} }, 100); 1" % t.server.generation)
    wait_until(lambda: t.server.of_kind("looping"), 15, "the page to start its loop")


def bar_text(shell):
    bar = info_bar(shell.pid)
    return bar.text if bar else ""


@suite.check("an endless loop, then F5: the app page is back within 10 s")
def endless_loop_then_f5(t):
    shell = t.shell
    start_endless_loop(t)
    reload_by_f5(t)
    answering(shell)
    assert shell.proc.poll() is None


@suite.check("a page that stays unresponsive is restarted, and the bar says so")
def unresponsive_page_is_restarted(t):
    shell = t.shell
    start_endless_loop(t)
    looping = time.monotonic()
    loads = len(main_loads(t))
    # Nobody touches the window: the shell notices by itself.
    text = wait_until(lambda: "not responding" in bar_text(shell) and bar_text(shell), 40,
                      "the bar to say the chat is not responding")
    print("the bar came up %.1f s after the page began to loop" % (time.monotonic() - looping))
    assert re.search(r"restarts it in \d+ s", text), text
    began = time.monotonic()
    wait_until(lambda: len(main_loads(t)) > loads, 45, "the app page after the restart")
    print("restarted %.1f s after the bar came up" % (time.monotonic() - began))
    answering(shell)
    wait_until(lambda: "restarted it" in bar_text(shell), 10, lambda: "the bar to say so, not %r" % bar_text(shell))


def countdown(shell):
    """The seconds until the next attempt, as the bar says them, or None."""
    m = re.search(r"Trying again in (\d+) s", bar_text(shell))
    return int(m.group(1)) if m else None


@suite.check("cannot reach the chat: the bar says why, counts down, and Try now tries at once", shell=False)
def cannot_reach(t):
    t.server.go_down(counted=True)
    try:
        shell = t.start_shell(wait=False)
        shell.wid = wait_until(
            lambda: x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(shell.pid),
                      "--name", "^Brindel$").split("\n")[0], 30, "the main window")
        text = wait_until(lambda: "cannot reach the chat" in bar_text(shell) and bar_text(shell), 30,
                          "the bar to say the chat cannot be reached")
        print("the bar: %r" % text)
        # The engine's reason is there, and the next attempt comes ever later.
        assert re.search(r"cannot reach the chat\. \S.*\. Trying again", text), text
        first = wait_until(lambda: (countdown(shell) or 0) >= 6 and countdown(shell), 60,
                           lambda: "a countdown of 6 s or more, not %r" % bar_text(shell))
        wait_until(lambda: countdown(shell) is not None and countdown(shell) < first, 5,
                   "the countdown to go down")
        hits = t.server.down_hits
        left = countdown(shell)
        bar = info_bar(shell.pid)
        x("xdotool", "mousemove", *map(str, center(bar.buttons["Try now"])))
        x("xdotool", "click", "1")
        wait_until(lambda: t.server.down_hits > hits, max(1, left - 2), "an attempt at once after Try now")
    finally:
        t.server.go_up()
    shell.wait_loaded(timeout=90)
    wait_until(lambda: info_bar(shell.pid) is None, 10, lambda: "the bar to go, not %r" % bar_text(shell))


if __name__ == "__main__":
    suite.main()
