#!/usr/bin/python3
"""Notifications: permission, posting and replacing, the page's Notification shim, and clicks."""
import json

from brindel_e2e import Suite, wait_until, x

suite = Suite("notifications")


def notify(shell, payload):
    shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify(%s); 1" % json.dumps(payload))


@suite.check("permission is requested at start-up and by the permission command")
def permission_at_start_and_on_command(t):
    bus = t.bus
    wait_until(lambda: bus.count("GetCapabilities") >= 1, 15, "the permission request at start-up")
    before = bus.count("GetCapabilities")
    t.shell.title("__BRINDEL_NOTIFY_PERMISSION__")
    wait_until(lambda: bus.count("GetCapabilities") == before + 1, 10, "a permission request")
    assert bus.notifies() == []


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
    wait_until(lambda: shell.run("document.title") == "Shim page", 10, "the page title to come back")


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


if __name__ == "__main__":
    suite.main()
