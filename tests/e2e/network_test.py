#!/usr/bin/python3
"""The app page is tried again as soon as the system's network monitor reports the network
back, also while a network sends it to a sign-in page. Needs a network namespace of its own,
which it switches on by adding a default route."""
import os
import subprocess
import time

from brindel_e2e import Skip, Suite, wait_until

suite = Suite("network")


def main_loads(t):
    return [r for r in t.server.of_kind("globals") if r.get("where") == "main"]


def needs_a_network_to_switch():
    if os.environ.get("BRINDEL_E2E_PRIVATE_NET") != "1":
        raise Skip("needs a private network namespace to switch the network off and on")
    # With only a loopback link and no default route the system's network monitor reports
    # no network; a default route is what it reads as the network coming back.
    if subprocess.run(["ip", "route", "show", "default"], capture_output=True, text=True).stdout.strip():
        raise Skip("this network namespace already has a default route")


def until_pauses_grow(tries):
    """Waits for a quiet spell of 8.5 s: the pause under way is then the 16 s one (pauses
    double from 1 s), and the next try by the back-off is at least 7.5 s off."""
    seen = {"tries": -1, "since": time.monotonic()}

    def quiet():
        if tries() != seen["tries"]:
            seen.update(tries=tries(), since=time.monotonic())
        return time.monotonic() - seen["since"] >= 8.5
    wait_until(quiet, 90, "the pauses between tries to grow")


@suite.check("the network comes back: the page is tried at once, not when the back-off says", shell=False)
def network_comes_back(t):
    needs_a_network_to_switch()
    t.server.go_down(counted=True)
    try:
        shell = t.start_shell(wait=False)
        wait_until(lambda: t.server.down_hits >= 1, 30, "the shell to ask for the app page")
        until_pauses_grow(lambda: t.server.down_hits)
        t.server.go_up()
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        wait_until(lambda: main_loads(t), 5, "the app page right after the network came back")
    finally:
        t.server.go_up()
        subprocess.run(["ip", "route", "del", "default", "dev", "lo"], capture_output=True)
    shell.wait_loaded()


@suite.check("sent to a sign-in page, then the network changes: the app page is tried at once", shell=False)
def network_changes_after_sign_in_page(t):
    needs_a_network_to_switch()
    sent = []

    def redirect(handler):
        sent.append(time.monotonic())
        handler.send_response(302)
        handler.send_header("Location", "http://portal.example/login")
        handler.send_header("Content-Length", "0")
        handler.end_headers()
    t.server.routes["/app"] = redirect
    try:
        shell = t.start_shell(wait=False)
        wait_until(lambda: sent, 30, "the shell to ask for the app page")
        until_pauses_grow(lambda: len(sent))
        # Signed in: the network lets the chat through, and the system sees a network change.
        t.server.routes.pop("/app")
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        wait_until(lambda: main_loads(t), 5, "the app page right after the network changed")
    finally:
        t.server.routes.pop("/app", None)
        subprocess.run(["ip", "route", "del", "default", "dev", "lo"], capture_output=True)
    shell.wait_loaded()


if __name__ == "__main__":
    suite.main()
