#!/usr/bin/python3
"""A screen reader reads the shell's window, the page in the engine's sandbox included, and
the keyboard alone reaches the message input."""
import atexit
import os
import shutil
import signal
import subprocess
import tempfile

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

from brindel_e2e import Skip, Suite, wait_until, x  # noqa: E402

suite = Suite("accessibility")

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# What a chat page offers a screen reader, in the hosted application's markup, after the
# fixture page's own links and frame: the keyboard walks past all of those to the input.
CHAT = """(() => {
    document.body.insertAdjacentHTML('beforeend',
      '<h1>Acme team chat</h1>' +
      '<a id="channel" href="/w/acme/c/general">#general channel</a>' +
      '<div class="workspace-composer"><div class="composer-surface">' +
      '<div class="rich-input" id="composer" contenteditable="true" role="textbox" ' +
      'aria-label="Message #general"></div></div></div>');
    return 1; })()"""

WANTED = [(pyatspi.ROLE_HEADING, "Acme team chat"), (pyatspi.ROLE_LINK, "#general channel"),
          (pyatspi.ROLE_ENTRY, "Message #general")]


class AccessibilityBus:
    """The AT-SPI bus and its registry, as a desktop session runs them for a screen reader:
    the launcher owns org.a11y.Bus on this test's session bus, and the registry starts on
    the bus it makes. Its socket goes to a folder of this test's own. One for the suite,
    started before the first shell, as a session starts it before the user's programs."""

    def __init__(self):
        if not os.access(LAUNCHER, os.X_OK):
            raise Skip("the AT-SPI bus launcher is not installed (package at-spi2-core)")
        self.runtime = tempfile.mkdtemp(prefix="brindel-e2e-a11y-")
        self.proc = subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                     env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        atexit.register(self.stop)
        wait_until(self.address, 15, "the accessibility bus")

    def address(self):
        return x("dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.a11y.Bus.GetAddress")

    def stop(self):
        # Its process group holds the bus daemon and the registry too.
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


_bus = []


def sandboxed_shell(t):
    """A shell whose pages run in the engine's sandbox, with the accessibility bus up;
    skips where the sandbox cannot run."""
    if not _bus:
        _bus.append(AccessibilityBus())
    shell = t.start_shell()
    pids = wait_until(shell.web_processes, 15, "a web process of the shell")
    mine = os.readlink("/proc/%d/ns/mnt" % shell.pid)
    if all(os.readlink("/proc/%d/ns/mnt" % pid) == mine for pid in pids):
        with open(shell.log_path, errors="replace") as f:
            raise Skip("the pages run without the engine's sandbox here: " + f.read().strip()[-300:])
    shell.run(CHAT)
    return shell


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def named_nodes(root, limit=5000):
    """(role, name, states) of every node under root, the page's nodes included."""
    found, todo = [], [root]
    while todo and len(found) < limit:
        node = todo.pop()
        try:
            found.append((node.getRole(), node.name, node.getState()))
            todo.extend(child for child in node if child is not None)
        except Exception:  # noqa: BLE001 - a node that went away while being read
            continue
    return found


def read_tree(shell):
    app = application_of(shell.pid)
    return named_nodes(app) if app is not None else []


@suite.check("a screen reader finds the page's heading, a link and the message input by name, pages sandboxed",
             shell=False)
def tree_has_the_page(t):
    shell = sandboxed_shell(t)

    def seen():
        have = {(role, name) for role, name, _ in read_tree(shell)}
        return all(w in have for w in WANTED) and have
    have = wait_until(seen, 30, lambda: "the page's heading, link and input in the accessibility tree: %r"
                      % sorted({(str(r), n) for r, n, _ in read_tree(shell) if n}))
    assert (pyatspi.ROLE_FRAME, "Brindel") in have, sorted(n for _, n in have if n)


@suite.check("Tab alone reaches the message input, and a screen reader hears it focused", shell=False)
def keyboard_reaches_input(t):
    shell = sandboxed_shell(t)
    shell.focus()
    presses = 0
    # The fixture page has seven links and a frame before the chat: a bound well past them.
    while shell.run("document.activeElement && document.activeElement.id") != "composer":
        assert presses < 30, "Tab did not reach the message input in %d presses; focus is on %r" % (
            presses, shell.run("document.activeElement && document.activeElement.outerHTML.slice(0, 120)"))
        x("xdotool", "key", "--clearmodifiers", "Tab")
        presses += 1
    assert presses > 1, "the message input had the focus before any key"

    def focused_entry():
        return [name for role, name, states in read_tree(shell)
                if role == pyatspi.ROLE_ENTRY and states.contains(pyatspi.STATE_FOCUSED)]
    assert wait_until(focused_entry, 15, "the focused input in the accessibility tree") == ["Message #general"]


if __name__ == "__main__":
    suite.main()
