#!/usr/bin/python3
"""Notifications: permission, posting and replacing, the page's Notification shim, and clicks."""
import json
import re
import time

from brindel_e2e import Suite, wait_until, x

suite = Suite("notifications")


def shown_title(shell):
    """The title the document shows; the page itself reads its own title from document.title."""
    return shell.run("Object.getOwnPropertyDescriptor(Document.prototype, 'title').get.call(document)")


def notify(shell, payload):
    shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify(%s); 1" % json.dumps(payload))


@suite.check("permission is requested at start-up; the permission command asks no server asked already")
def permission_at_start_and_on_command(t):
    bus = t.bus
    wait_until(lambda: bus.count("GetCapabilities") >= 1, 15, "the permission request at start-up")
    before = bus.count("GetCapabilities")
    t.shell.title("__BRINDEL_NOTIFY_PERMISSION__")
    # Titles are handled in order: once the marker is posted, the permission command was handled.
    notify(t.shell, {"title": "Marker"})
    wait_until(lambda: len(bus.notifies()) == 1, 10, "the marker")
    assert bus.count("GetCapabilities") == before, bus.calls


@suite.check("a notify command posts one notification and the same tag replaces it")
def notify_and_replace(t):
    bus, shell = t.bus, t.shell
    notify(shell, {"title": "Hi", "body": "<b>x</b> & y", "tag": "t-1"})
    wait_until(lambda: len(bus.notifies()) == 1, 10, "Notify")
    notify(shell, {"title": "Again", "body": "", "tag": "t-1"})
    wait_until(lambda: len(bus.notifies()) == 2, 10, "second Notify")
    (first, first_id), (second, second_id) = bus.notifies()
    app, replaces, icon, summary, body, actions, hints, timeout = first
    assert (app, replaces, icon, summary) == ("Brindel", 0, t.opts.app_id, "Hi"), first
    assert body == "&lt;b&gt;x&lt;/b&gt; &amp; y", body
    assert actions[0] == "default", actions
    assert hints.get("sound-name") == "message-new-instant", hints
    assert hints.get("desktop-entry") == t.opts.app_id, hints
    assert second[1] == first_id and second[3] == "Again", (second, first_id)
    assert second_id == first_id
    shell.run("document.title = '__BRINDEL_NOTIFY__:{\"title\":\"Plain\"}'; 1")
    wait_until(lambda: len(bus.notifies()) == 3, 10, "third Notify")
    assert bus.notifies()[-1][0][1] == 0, "a different identifier must not replace"


@suite.check("a web notification of the page becomes a native notification")
def web_notification_through_the_shim(t):
    bus, shell = t.bus, t.shell
    shell.run("document.title = 'Shim page'; new Notification('From the page', {body: 'b', tag: 'shim-1'}); 1")
    wait_until(lambda: len(bus.notifies()) == 1, 10, "Notify from the shim")
    args = bus.notifies()[0][0]
    assert (args[3], args[4]) == ("From the page", "b"), args
    wait_until(lambda: shown_title(shell) == "Shim page", 10, "the page title to come back")


@suite.check("text cut inside an emoji, or holding a NUL, still arrives, with U+FFFD in place of what cannot be carried")
def broken_text_arrives(t):
    bus, shell = t.bus, t.shell
    shell.run(r"new Notification('hi \u{1F600}'.slice(0, 4), {body: 'a\0b \udc00 c', tag: 't\0'}); 1")
    args = wait_until(lambda: bus.notifies(), 10, "Notify of the broken text")[0][0]
    assert (args[3], args[4]) == ("hi \ufffd", "a\ufffdb \ufffd c"), args[3:5]
    # The tag, cut nowhere either, is what a click hands back.
    bus.emit("ActionInvoked", "(us)", (bus.notifies()[0][1], "default"))
    clicks = wait_until(lambda: t.server.of_kind("click"), 10, "the page callback")
    assert [c["tag"] for c in clicks] == ["t\ufffd"], clicks


@suite.check("a click on a notification brings the window forward and reaches the page with the exact tag")
def click_reaches_page(t):
    bus, shell = t.bus, t.shell
    tag = 'q"uote \\back\nline'
    # Another notification first, so the one clicked is not simply the latest.
    notify(shell, {"title": "Earlier", "tag": "earlier"})
    notify(shell, {"title": "Click me", "tag": tag})
    notify(shell, {"title": "Later", "tag": "later"})
    wait_until(lambda: len(bus.notifies()) == 3, 10, "three Notify calls")
    nid = bus.notify_id("Click me")
    shell.unfocus()
    bus.emit("ActivationToken", "(us)", (nid, "e2e-token"))
    bus.emit("ActionInvoked", "(us)", (nid, "default"))
    clicks = wait_until(lambda: t.server.of_kind("click"), 10, "the page callback")
    assert [c["tag"] for c in clicks] == [tag], clicks
    assert shell.run("JSON.stringify(window.__e2eClicks)") == json.dumps([tag])
    # The click brought the window forward before reaching the page.
    wait_until(lambda: x("xdotool", "getwindowfocus") == shell.wid, 10, "the window to take focus")


@suite.check("a click on an identifier the shell never posted goes nowhere")
def unknown_click_goes_nowhere(t):
    bus, shell = t.bus, t.shell
    notify(shell, {"title": "Marker", "tag": "marker"})
    wait_until(lambda: len(bus.notifies()) == 1, 10, "Notify")
    bus.emit("ActionInvoked", "(us)", (bus.unissued_id(), "default"))
    # The shell handles the signals in order: once the click on the marker reached the page,
    # a click for the unknown identifier would have reached it first.
    bus.emit("ActionInvoked", "(us)", (bus.notify_id("Marker"), "default"))
    wait_until(lambda: any(c["tag"] == "marker" for c in t.server.of_kind("click")), 10, "the marker click")
    clicks = shell.run("JSON.stringify(window.__e2eClicks)")
    assert clicks == json.dumps(["marker"]), clicks


def wait_badge(t, count):
    """Waits for the badge to show `count`; returns the index of that badge signal."""
    wait_until(lambda: t.bus.badges and t.bus.badges[-1][1] == count, 10,
               lambda: "the badge %d (have %r)" % (count, t.bus.badges))
    return len(t.bus.badges) - 1


def page_count(t, count):
    """The page shows `count` unread in its own title; returns the index of its badge signal."""
    t.shell.title("(%d) Chat" % count)
    return wait_badge(t, count)


def counts_since(t, index):
    return [b[1] for b in t.bus.badges[index:]]


@suite.check("a notification and the page's own title in one task: the notification, then the badge")
def notification_and_title_in_one_task(t):
    bus, shell = t.bus, t.shell
    first = page_count(t, 1)
    shell.run("new Notification('A'); document.title = '(3) Chat'; 1")
    wait_badge(t, 3)
    wait_until(lambda: len(bus.notifies()) == 1, 10, "Notify")
    assert bus.notifies()[0][0][3] == "A", bus.notifies()
    # The title never read as an ordinary title without a count on the way.
    assert counts_since(t, first) == [1, 3], bus.badges


@suite.check("three notifications in one task arrive, in order; two identical ones both arrive")
def several_notifications_in_one_task(t):
    bus, shell = t.bus, t.shell
    first = page_count(t, 2)
    shell.run("for (const n of ['one', 'two', 'three']) new Notification(n, {tag: n}); 1")
    wait_until(lambda: len(bus.notifies()) == 3, 10, lambda: "three Notify calls (have %r)" % bus.notifies())
    assert [n[0][3] for n in bus.notifies()] == ["one", "two", "three"], bus.notifies()
    # A run of blanks, which the engine would collapse in a title, arrives as sent.
    shell.run("new Notification('Same', {body: 'x  y'}); new Notification('Same', {body: 'x  y'}); 1")
    wait_until(lambda: len(bus.notifies()) == 5, 10, lambda: "two more Notify calls (have %r)" % bus.notifies())
    assert [(n[0][3], n[0][4]) for n in bus.notifies()[3:]] == [("Same", "x  y")] * 2, bus.notifies()
    wait_until(lambda: shown_title(shell) == "(2) Chat", 10, "the page title")
    assert set(counts_since(t, first)) == {2}, "the badge held: %r" % bus.badges


@suite.check("a notification with a 100 KB body arrives once, its body starting with the text sent")
def long_body_arrives(t):
    bus, shell = t.bus, t.shell
    first = page_count(t, 4)
    shell.run(r"window.__longBody = 'Stra\u00dfe \u{1F600} ' + 'lorem ipsum '.repeat(9000); "
              "new Notification('Long', {body: window.__longBody, tag: 'long'}); 1")
    wait_until(lambda: len(bus.notifies()) == 1, 10, "Notify")
    args = bus.notifies()[0][0]
    sent = shell.run("window.__longBody")
    assert len(sent) > 100000
    assert args[3] == "Long" and args[4].endswith("\u2026"), args[3:5]
    assert sent.startswith(args[4][:-1]) and len(args[4]) > 900, len(args[4])
    wait_until(lambda: shown_title(shell) == "(4) Chat", 10, "the page title")
    assert set(counts_since(t, first)) == {4}, "the badge held: %r" % bus.badges


@suite.check("200 notifications at once: the unread count within 1 s, five shown, then one summary whose click "
             "brings the window forward")
def burst_is_collapsed(t):
    bus, shell = t.bus, t.shell
    shell.unfocus()
    before, results = len(bus.badges), len(t.server.of_kind("result"))
    started = time.monotonic()
    t.server.send_command("for (let i = 0; i < 200; i += 1) new Notification('Message ' + i, {tag: 'm' + i}); "
                          "document.title = '(7) Chat'; 1")
    wait_until(lambda: 7 in [b[1] for b in bus.badges[before:]], 30, lambda: "the badge 7 (have %r)" % bus.badges)
    took = time.monotonic() - started
    print("the unread count reached the launcher %.2f s after the burst" % took)
    wait_until(lambda: len(t.server.of_kind("result")) > results, 10, "the burst to have run")
    assert took < 1.0, "the badge came %.2f s after the burst" % took

    summary = wait_until(lambda: [n for n in bus.notifies() if n[0][3] == "195 more messages"], 15,
                         lambda: "the summary (have %r)" % [n[0][3] for n in bus.notifies()])[0]
    assert [n[0][3] for n in bus.notifies()] == ["Message %d" % i for i in range(5)] + ["195 more messages"], \
        [n[0][3] for n in bus.notifies()]
    # Nothing follows the summary: the marker, sent after the summary could next be brought
    # up to date, is the next notification.
    shell.run("setTimeout(() => { document.title = '__BRINDEL_NOTIFY__:{\"title\":\"Marker\"}'; }, 5000); 1")
    wait_until(lambda: [n for n in bus.notifies() if n[0][3] == "Marker"], 15, "the marker")
    assert [n[0][3] for n in bus.notifies()][5:] == ["195 more messages", "Marker"], bus.notifies()

    bus.emit("ActionInvoked", "(us)", (summary[1], "default"))
    wait_until(lambda: x("xdotool", "getwindowfocus") == shell.wid, 10, "the window to take focus")
    clicks = wait_until(lambda: t.server.of_kind("click"), 10, "the page callback")
    assert [c["tag"] for c in clicks] == ["brindel-more-messages"], clicks


@suite.check("200 notify commands written straight into the title in 6 s: six, then one summary a window, "
             "with the unread count on time")
def title_written_commands_are_limited(t):
    bus, shell = t.bus, t.shell
    shell.unfocus()
    before, results = len(bus.badges), len(t.server.of_kind("result"))
    # The page's own title setter passes such commands straight on; so does the engine's.
    # Halfway, in a task of its own (the engine reports the last title of a task), the count.
    t.server.send_command("""(() => { let i = 0; let counted = false; const timer = setInterval(() => {
        if (i === 100 && !counted) { counted = true; document.title = '(7) Chat'; __e2eReport({kind: 'count'}); return; }
        document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify({title: 'Direct ' + i, body: '', tag: 'd' + i});
        if (++i === 200) clearInterval(timer);
      }, 30); return 1; })()""")
    wait_until(lambda: len(t.server.of_kind("result")) > results, 10, "the page to start")
    wait_until(lambda: t.server.of_kind("count"), 30, "the page to set its count")
    counted = time.monotonic()
    wait_until(lambda: 7 in [b[1] for b in bus.badges[before:]], 30, lambda: "the badge 7 (have %r)" % bus.badges)
    took = time.monotonic() - counted
    print("the unread count reached the launcher %.2f s after the page reported it" % took)
    assert took < 1.0, took
    # The last summary says how many of the 200 were held back.
    wait_until(lambda: [n for n in bus.notifies() if n[0][3] == "194 more messages"], 25,
               lambda: "the last summary (have %d: %r)" % (len(bus.notifies()), [n[0][3] for n in bus.notifies()][:12]))
    # The burst is over once a window passes without one held back: a notification then
    # goes out at once, and nothing came between.
    shell.run("setTimeout(() => { document.title = '__BRINDEL_NOTIFY__:{\"title\":\"Marker\"}'; }, 6000); 1")
    wait_until(lambda: [n for n in bus.notifies() if n[0][3] == "Marker"], 15, "the marker")
    titles = [n[0][3] for n in bus.notifies()]
    print("%d desktop notifications for 200 commands: %r" % (len(titles) - 1, titles[6:]))
    assert titles[:6] == ["Direct %d" % i for i in range(6)], titles[:12]
    summaries = titles[6:-1]
    assert 1 <= len(summaries) <= 2 and all(re.fullmatch(r"[0-9]+ more messages", s) for s in summaries), titles
    assert summaries[-1] == "194 more messages" and titles[-1] == "Marker", titles
    # The summaries replace each other: one on the desktop.
    ids = [n[1] for n in bus.notifies()[6:-1]]
    assert all(n[0][1] == ids[k] for k, n in enumerate(bus.notifies()[7:-1])), bus.notifies()[6:]
    # A click on the summary brings the window forward; the page hears the summary's tag.
    bus.emit("ActionInvoked", "(us)", (ids[-1], "default"))
    wait_until(lambda: x("xdotool", "getwindowfocus") == shell.wid, 10, "the window to take focus")
    clicks = wait_until(lambda: t.server.of_kind("click"), 10, "the page callback")
    assert [c["tag"] for c in clicks] == ["brindel-more-messages"], clicks


if __name__ == "__main__":
    suite.main()
