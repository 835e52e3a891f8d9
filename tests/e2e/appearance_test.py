#!/usr/bin/python3
"""The page's light or dark appearance follows the desktop's setting in the settings portal,
read at start and followed while the shell runs; without a portal nothing changes."""
from gi.repository import Gio, GLib

from brindel_e2e import Suite, pump, wait_until

suite = Suite("appearance")

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"

READ = """<method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="v" direction="out"/></method>"""
READ_ONE = """<method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="v" direction="out"/></method>"""
SIGNAL = """<signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>"""

DARK_QUERY = "matchMedia('(prefers-color-scheme: dark)').matches"


class FakePortal:
    """The settings portal on the session bus, holding one color-scheme value. Version 2
    portals have ReadOne; `read_one=False` gives an older one with Read alone, whose answer
    wraps the value in one more variant."""

    def __init__(self, conn, scheme, read_one=True):
        self.conn = conn
        self.scheme = scheme
        self.reads = []
        methods = (READ_ONE if read_one else "") + READ
        xml = '<node><interface name="%s">%s%s</interface></node>' % (SETTINGS, methods, SIGNAL)
        node = Gio.DBusNodeInfo.new_for_xml(xml)
        self.registration = conn.register_object(PORTAL_PATH, node.interfaces[0], self._on_call, None, None)
        owned = []
        self.owner = Gio.bus_own_name_on_connection(conn, PORTAL_NAME, Gio.BusNameOwnerFlags.NONE,
                                                    lambda *a: owned.append(True), None)
        wait_until(lambda: owned, 10, "owning the portal's name")

    def _on_call(self, conn, sender, path, iface, method, params, invocation):
        namespace, key = params.unpack()
        self.reads.append((method, namespace, key))
        if (namespace, key) != (APPEARANCE, "color-scheme"):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
            return
        value = GLib.Variant("u", self.scheme)
        if method == "Read":
            value = GLib.Variant("v", value)
        invocation.return_value(GLib.Variant("(v)", (value,)))

    def change(self, scheme, namespace=APPEARANCE, key="color-scheme"):
        if (namespace, key) == (APPEARANCE, "color-scheme"):
            self.scheme = scheme
        self.conn.emit_signal(None, PORTAL_PATH, SETTINGS, "SettingChanged",
                              GLib.Variant("(ssv)", (namespace, key, GLib.Variant("u", scheme))))
        self.conn.flush_sync(None)

    def close(self):
        Gio.bus_unown_name(self.owner)
        self.conn.unregister_object(self.registration)
        # The name must be gone before the next check looks for a portal.
        wait_until(lambda: not self.conn.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            GLib.Variant("(s)", (PORTAL_NAME,)), GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000,
            None).unpack()[0], 10, "the portal's name to be released")
        pump()


def dark(shell):
    return shell.run(DARK_QUERY)


def wait_dark(shell, expected, why):
    wait_until(lambda: dark(shell) is expected, 15, "prefers-color-scheme dark to be %s %s" % (expected, why))


def with_portal(t, **kwargs):
    portal = FakePortal(t.bus.conn, **kwargs)
    try:
        shell = t.start_shell()
        return portal, shell
    except BaseException:
        portal.close()
        raise


@suite.check("dark at start from ReadOne, then light, dark and no preference as the desktop flips it", shell=False)
def follows_both_ways(t):
    portal, shell = with_portal(t, scheme=1)
    try:
        wait_dark(shell, True, "from the setting at start")
        assert ("ReadOne", APPEARANCE, "color-scheme") in portal.reads, portal.reads
        portal.change(2)
        wait_dark(shell, False, "after the desktop went light")
        portal.change(1)
        wait_dark(shell, True, "after the desktop went dark again")
        # Another key of the namespace, or another namespace, changes nothing. The shell
        # handles what this connection sends in order, so once the click sent after them
        # has reached the page, so have they.
        shell.run("document.title = '__BRINDEL_NOTIFY__:' + JSON.stringify({title: 'Marker', tag: 'marker'}); 1")
        wait_until(lambda: t.bus.notifies(), 10, "the marker notification")
        portal.change(2, key="accent-color")
        portal.change(2, namespace="org.gnome.desktop.interface")
        t.bus.emit("ActionInvoked", "(us)", (t.bus.notify_id("Marker"), "default"))
        wait_until(lambda: t.server.of_kind("click"), 10, "the marker click to reach the page")
        assert dark(shell) is True, "a change of another setting was taken for the color scheme"
        # No preference: the GTK theme's own, light in the test's fresh home.
        portal.change(0)
        wait_dark(shell, False, "with no preference")
    finally:
        portal.close()


@suite.check("an older portal with Read alone: its wrapped value is read", shell=False)
def read_fallback(t):
    portal, shell = with_portal(t, scheme=1, read_one=False)
    try:
        wait_dark(shell, True, "from Read")
        # The bus answered the ReadOne call itself (no such method); Read is what reached us.
        assert portal.reads == [("Read", APPEARANCE, "color-scheme")], portal.reads
        portal.change(2)
        wait_dark(shell, False, "after the desktop went light")
    finally:
        portal.close()


@suite.check("no portal: the page is light, the shell works and says nothing about it")
def no_portal(t):
    shell = t.shell
    assert dark(shell) is False
    shell.title("(3) still working")
    wait_until(lambda: any(b[1] == 3 for b in t.bus.badges), 10, "the badge")
    with open(shell.log_path, errors="replace") as f:
        log = f.read()
    for word in ("portal", "WARNING", "CRITICAL"):
        assert word not in log, "the shell's output mentions %s:\n%s" % (word, log)


if __name__ == "__main__":
    suite.main()
