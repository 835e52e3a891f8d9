#!/usr/bin/python3
"""The app page comes back by itself after its web process dies, its server was away or a
network in between sent it to a sign-in page, and the reload keys reload it."""
import os
import re
import signal
import time

from brindel_e2e import Suite, wait_until, x
from native_ui import center, info_bar

suite = Suite("recovery")


def main_loads(t):
    return [r for r in t.server.of_kind("globals") if r.get("where") == "main"]


def answering(shell):
    """True once the page runs commands. Right after a reload a long poll of the old page
    may still take a command and drop it: ask again until one is answered."""
    def ping():
        try:
            return shell.run("1", timeout=2) == 1
        except AssertionError:
            return False
    return wait_until(ping, 20, "the reloaded page to answer")


def wait_loads(t, count, timeout, what):
    loads = wait_until(lambda: len(main_loads(t)) >= count and main_loads(t), timeout, what)
    last = loads[-1]
    # The page came back with the shell's scripts injected.
    assert last["desktop"] is True and last["origin"] == t.opts.origin, last
    return loads


@suite.check("a killed web process: the app page comes back with its scripts, twice in a row")
def killed_web_process(t):
    shell = t.shell
    for round_ in (2, 3):
        pids = wait_until(shell.web_processes, 15, "a web process of the shell")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        wait_loads(t, round_, 30, "the app page after web process %s was killed" % pids)
        assert shell.proc.poll() is None
    # The page is alive, not just loaded.
    assert answering(shell)


@suite.check("server down at start and up 5 s later: the page loads with no key pressed", shell=False)
def server_comes_up(t):
    t.server.go_down()
    try:
        shell = t.start_shell(wait=False)
        wait_until(lambda: shell.web_processes(), 30, "the shell to start its page")
        time.sleep(5)  # the server stays away this long: part of the scenario, not a wait
    finally:
        t.server.go_up()
    shell.wait_loaded(timeout=30)


@suite.check("a server that stays away is tried with growing pauses, not in a loop", shell=False)
def no_spinning(t):
    t.server.go_down(counted=True)
    try:
        t.start_shell(wait=False)
        wait_until(lambda: t.server.down_hits >= 1, 30, "the shell to ask for the app page")
        time.sleep(8)  # how long the server stays away: part of the scenario, not a wait
        tries = t.server.down_hits
    finally:
        t.server.go_up()
    print("connections to the app origin while it was away for 8 s: %d" % tries)
    # 0, 1, 2 and 4 s between tries (the network stack may try each connection twice).
    assert 4 <= tries <= 14, tries


@suite.check("F5, Ctrl+R and Ctrl+Shift+R reload the page; other keys still reach it")
def reload_keys(t):
    shell = t.shell
    for count, combo in enumerate(["F5", "ctrl+r", "ctrl+shift+r"], start=2):
        shell.key(combo)
        wait_loads(t, count, 15, "a reload by " + combo)
        answering(shell)
    shell.run("const f = document.createElement('input'); f.id = 'typed'; document.body.append(f); f.focus(); 1")
    shell.key("r")
    shell.key("shift+r")
    wait_until(lambda: shell.run("document.getElementById('typed').value") == "rR", 10, "the typed keys")
    assert len(main_loads(t)) == 4


PORTAL = "http://portal.example/login?from=brindel"


def send_to_portal(t):
    """/app answers with a redirect to a plain-http page of another host, as a captive
    portal's network does; returns the list of times it did."""
    sent = []

    def redirect(handler):
        sent.append(time.monotonic())
        handler.send_response(302)
        handler.send_header("Location", PORTAL)
        handler.send_header("Content-Length", "0")
        handler.end_headers()
    t.server.routes["/app"] = redirect
    return sent


def bar_text(shell):
    bar = info_bar(shell.pid)
    return bar.text if bar else ""


@suite.check("the app page sent to a sign-in page of another host: the bar says where, its button opens that page "
             "in the browser, the app page is tried again with growing pauses and the chat comes back", shell=False)
def sent_to_sign_in_page(t):
    sent = send_to_portal(t)
    try:
        shell = t.start_shell(wait=False)
        shell.wid = wait_until(
            lambda: x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(shell.pid),
                      "--name", "^Brindel$").split("\n")[0], 30, "the main window")
        text = wait_until(lambda: "another site" in bar_text(shell) and bar_text(shell), 30,
                          "the bar to say where the chat's address led")
        print("the bar: %r" % text)
        assert re.fullmatch(r"The chat's address led to another site\. Brindel was sent to portal\.example, perhaps the sign-in "
                            r"page of this network\. Trying the chat again (now…|in \d+ s\.)", text), text
        assert shell.opener_lines() == [], "opened without a click: %r" % shell.opener_lines()
        bar = info_bar(shell.pid)
        assert sorted(bar.buttons) == ["Open in browser"], bar
        x("xdotool", "mousemove", *map(str, center(bar.buttons["Open in browser"])))
        x("xdotool", "click", "1")
        wait_until(lambda: shell.opener_lines(), 10, "the sign-in page to open in the browser")
        shell.settle_opener()
        assert shell.opener_lines() == [["1", PORTAL]], shell.opener_lines()
        # Tried again and again, with growing pauses rather than in a loop.
        wait_until(lambda: len(sent) >= 4, 30, lambda: "the app page to be tried again (%d tries)" % len(sent))
        pauses = [round(b - a, 1) for a, b in zip(sent, sent[1:])]
        print("pauses between tries: %r" % pauses)
        assert pauses[-1] >= 1.5 and pauses == sorted(pauses, key=lambda p: round(p)), pauses
    finally:
        # The network lets the chat through.
        t.server.routes.pop("/app", None)
    shell.wait_loaded(timeout=30)
    wait_until(lambda: info_bar(shell.pid) is None, 10, lambda: "the bar to go, not %r" % bar_text(shell))


if __name__ == "__main__":
    suite.main()
