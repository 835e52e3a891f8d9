#!/usr/bin/python3
"""The notification server: asked about once per server process, forgotten when it restarts,
and never able to hold up later notifications for long."""
import json
import os
import time

from brindel_e2e import Suite, wait_until
from gi.repository import GLib

suite = Suite("notification_server")


def notify(shell, title, tag):
    payload = {"title": title, "body": "", "tag": tag}
    shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify(%s); 1" % json.dumps(payload))


def notified(bus, title):
    """The one Notify call with this summary: (its arguments, the id the server gave)."""
    return wait_until(lambda: [n for n in bus.notifies() if n[0][3] == title], 10, "Notify of %r" % title)[0]


@suite.check("a restarted server is asked again, gets no stale replaces_id, and its clicks reach the right tag",
             shell=False)
def restart_forgets_the_old_server(t):
    bus = t.bus
    bus.restart(first_id=1, echo_replaces=False)  # ids 1, 2, ... like a freshly started server
    shell = t.start_shell()
    wait_until(lambda: bus.count("GetCapabilities") == 1, 15, "the permission request at start-up")
    notify(shell, "Old one", "t-1")
    notify(shell, "Old two", "t-2")
    assert notified(bus, "Old one")[1] == 1 and notified(bus, "Old two")[1] == 2, bus.notifies()
    # The same server is not asked again, not even by the permission command.
    shell.title("__BRINDEL_NOTIFY_PERMISSION__")
    notify(shell, "Old one again", "t-1")
    args, _ = notified(bus, "Old one again")
    assert args[1] == 1, "the same server: replaces its own id 1, not %r" % (args[1],)
    asked_old = bus.count("GetCapabilities")

    bus.restart(first_id=1, echo_replaces=False)
    shell.title("__BRINDEL_NOTIFY_PERMISSION__")
    wait_until(lambda: bus.count("GetCapabilities") > asked_old, 10, "the new server to be asked")
    notify(shell, "New one", "fresh")
    notify(shell, "Tag used before", "t-1")
    notify(shell, "Tag used before, again", "t-1")
    new_args, new_id = notified(bus, "New one")
    again_args, again_id = notified(bus, "Tag used before")
    assert (new_args[1], again_args[1]) == (0, 0), "a replaces_id of the old server went to the new one"
    last_args, last_id = notified(bus, "Tag used before, again")
    assert last_args[1] == again_id, "the new server's own id is replaced: %r" % (last_args[1],)

    # Clicks: each id of the new server reaches the tag it was posted with.
    bus.emit("ActionInvoked", "(us)", (new_id, "default"))
    bus.emit("ActionInvoked", "(us)", (last_id, "default"))
    clicks = wait_until(lambda: len(t.server.of_kind("click")) == 2 and t.server.of_kind("click"), 10, "two clicks")
    assert [c["tag"] for c in clicks] == ["fresh", "t-1"], clicks
    assert (asked_old, bus.count("GetCapabilities")) == (1, 2), "asked once per server: %r" % bus.calls


@suite.check("after a restart, a click on the page's notification never acts for the shell's notice of the old server",
             shell=False)
def restart_forgets_shell_notices(t):
    bus = t.bus
    bus.restart(first_id=1, echo_replaces=False)
    shell = t.start_shell()

    def download_notice(name):
        shell.run("document.getElementById('download').click(); 1")
        return wait_until(lambda: [i for (a, i) in bus.notifies() if a[3] == "Downloaded " + name], 20,
                          lambda: "the notice of %s: %r" % (name, bus.notifies()))[0]

    old_id = download_notice("report.txt")
    # The new server hands out the very id the old one gave the download notice.
    bus.restart(first_id=old_id, echo_replaces=False)
    notify(shell, "Chat", "chat")
    chat_id = notified(bus, "Chat")[1]
    assert chat_id == old_id, (chat_id, old_id)
    bus.emit("ActionInvoked", "(us)", (chat_id, "default"))
    clicks = wait_until(lambda: t.server.of_kind("click"), 10, "the page's click")
    assert [c["tag"] for c in clicks] == ["chat"], clicks
    # A notice of the new server still shows its own file when clicked. Signals and calls
    # keep their order, so a file manager call for the chat click would have come first.
    new_id = download_notice("report (1).txt")
    bus.emit("ActionInvoked", "(us)", (new_id, "default"))
    wait_until(lambda: bus.count("ShowItems"), 10, "the file manager to be asked")
    shown = [c["args"][0] for c in bus.calls if c["method"] == "ShowItems"]
    assert shown == [[GLib.filename_to_uri(os.path.join(shell.downloads(), "report (1).txt"))]], shown


@suite.check("a server that never answers one Notify holds the next one up for seconds, not 25 s")
def stuck_server_delays_briefly(t):
    bus, shell = t.bus, t.shell
    wait_until(lambda: bus.count("GetCapabilities") >= 1, 15, "the permission request at start-up")
    bus.unanswered = 1
    started = time.monotonic()
    notify(shell, "Never answered", "a")
    notify(shell, "Next", "b")
    wait_until(lambda: [n for n in bus.notifies() if n[0][3] == "Next"], 15, "the second notification")
    print("the second notification came %.1f s after the first was sent" % (time.monotonic() - started))
    notify(shell, "Third", "c")
    args, _ = notified(bus, "Third")
    assert args[1] == 0


def click_each(t, bus, ids_by_tag):
    """Clicks every notification in turn and returns the tags the page heard, sorted (the page
    reports each click on a request of its own, and those may overtake each other)."""
    before = len(t.server.of_kind("click"))
    for nid in ids_by_tag.values():
        bus.emit("ActionInvoked", "(us)", (nid, "default"))
    clicks = wait_until(lambda: len(t.server.of_kind("click")) >= before + len(ids_by_tag) and t.server.of_kind("click"),
                        15, lambda: "%d clicks (have %r)" % (len(ids_by_tag), t.server.of_kind("click")[before:]))
    return sorted(c["tag"] for c in clicks[before:])


def answered_ids(t, bus, count, what):
    """Waits for `count` answered Notify calls and returns {summary: id} for them."""
    answered = wait_until(lambda: len([n for n in bus.notifies() if n[1] is not None]) >= count
                          and [n for n in bus.notifies() if n[1] is not None], 20,
                          lambda: "%d answered Notify calls for %s (have %d)" % (
                              count, what, len([n for n in bus.notifies() if n[1] is not None])))
    return answered


@suite.check("a server stopped for 6 s: its notifications' clicks reach the page once it goes on")
def stalled_server_keeps_clicks(t):
    bus, shell = t.bus, t.shell
    wait_until(lambda: bus.count("GetCapabilities") >= 1, 15, "the permission request at start-up")
    notify(shell, "Before", "before")
    before_id = notified(bus, "Before")[1]
    bus.stall()
    stalled_at = time.monotonic()
    notify(shell, "One", "t-1")
    notify(shell, "One again", "t-1")
    # One call at a time, the next after 4 s without an answer.
    wait_until(lambda: len(bus.notifies()) == 3, 15, lambda: "two calls to the stopped server: %r" % bus.notifies())
    time.sleep(max(0.0, stalled_at + 6 - time.monotonic()))
    bus.resume()
    ids = {args[3]: nid for args, nid in answered_ids(t, bus, 3, "the stopped server")}
    # "One again" went out while "One" had no id yet: two notifications, each clickable.
    assert bus.notifies()[2][0][1] == 0, bus.notifies()
    assert ids["One"] != ids["One again"], ids
    tags = click_each(t, bus, {k: ids[k] for k in ("One", "One again", "Before")})
    assert tags == ["before", "t-1", "t-1"], tags
    # The tag's next notification replaces the newer of the two.
    notify(shell, "One, third", "t-1")
    args, _ = notified(bus, "One, third")
    assert args[1] == ids["One again"], (args[1], ids)
    assert before_id == ids["Before"]


@suite.check("a download's notice asked of a server stopped for 6 s appears when it goes on, and its click shows the file")
def stalled_server_keeps_shell_notices(t):
    bus, shell = t.bus, t.shell
    wait_until(lambda: bus.count("GetCapabilities") >= 1, 15, "the permission request at start-up")
    bus.stall()
    stalled_at = time.monotonic()
    shell.run("document.getElementById('download').click(); 1")
    wait_until(lambda: os.path.exists(os.path.join(shell.downloads(), "report.txt")), 15, "the download")
    time.sleep(max(0.0, stalled_at + 6 - time.monotonic()))
    bus.resume()
    nid = wait_until(lambda: [i for (a, i) in bus.notifies() if a[3] == "Downloaded report.txt" and i is not None],
                     15, lambda: "the notice once the server goes on: %r" % bus.notifies())[0]
    bus.emit("ActionInvoked", "(us)", (nid, "default"))
    wait_until(lambda: bus.count("ShowItems"), 10, "the file manager to be asked")
    shown = [c["args"][0] for c in bus.calls if c["method"] == "ShowItems"]
    assert shown == [[GLib.filename_to_uri(os.path.join(shell.downloads(), "report.txt"))]], shown


@suite.check("a server stopped for 65 s while a message comes every 1.05 s: every click reaches its notification, "
             "and the stopped server is sent one call each 4 s meanwhile")
def long_stall_keeps_every_click(t):
    bus, shell = t.bus, t.shell
    wait_until(lambda: bus.count("GetCapabilities") >= 1, 15, "the permission request at start-up")
    shell.unfocus()
    count, every = 62, 1.05
    bus.stall()
    began = time.monotonic()
    for i in range(count):
        time.sleep(max(0.0, began + i * every - time.monotonic()))
        # Through the page's own notifications, as the chat raises them.
        shell.run("new Notification('Message %d', {tag: 'm%d'}); 1" % (i, i))
    time.sleep(max(0.0, began + 65 - time.monotonic()))
    sent_while_stopped = len(bus.notifies())
    print("calls sent to the stopped server in %.0f s: %d" % (time.monotonic() - began, sent_while_stopped))
    bus.resume()
    answered = answered_ids(t, bus, count, "every message")
    titles = [args[3] for args, _ in answered]
    assert titles == ["Message %d" % i for i in range(count)], titles
    # Nothing piled into the stopped server: one call, then the next 4 s later.
    assert 12 <= sent_while_stopped <= 18, sent_while_stopped
    tags = click_each(t, bus, {args[3]: nid for args, nid in answered})
    lost = [i for i in range(count) if "m%d" % i not in tags]
    print("clicks that reached their notification: %d of %d" % (count - len(lost), count))
    assert tags == sorted("m%d" % i for i in range(count)), "lost: %r" % lost


if __name__ == "__main__":
    suite.main()
