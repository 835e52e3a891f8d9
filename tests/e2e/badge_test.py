#!/usr/bin/python3
"""The unread count from the page title: launcher badge and attention requests."""
from brindel_e2e import Suite, wait_until

suite = Suite("badge")


def title_and_badge(t, title):
    """Sets the page title and waits for the badge signal it causes."""
    before = len(t.bus.badges)
    t.shell.title(title)
    wait_until(lambda: len(t.bus.badges) > before, 10,
               lambda: "a badge signal for %r (have %r)" % (title, t.bus.badges))
    return t.bus.badges[before]


@suite.check("badge signals follow titles 2, 5, 5, 3 and then go away; the window title stays")
def badge_follows_titles(t):
    bus, shell = t.bus, t.shell
    shell.unfocus()
    start = len(bus.badges)
    # The page must change its title for the engine to report it, so the text after the
    # count differs while the counts go 2, 5, 5, 3.
    for title in ["(2) a", "(5) b", "(5) c", "(3) d", "Nothing unread"]:
        title_and_badge(t, title)
    got = [(b[1], b[2]) for b in bus.badges[start:]]
    assert got == [(2, True), (5, True), (5, True), (3, True), (0, False)], got
    assert all(b[0] == bus.badges[start][0] for b in bus.badges[start:]), bus.badges
    assert bus.badges[start][0] == "application://%s.desktop" % t.opts.app_id, bus.badges[start]
    assert shell.window_name() == 'WM_NAME(STRING) = "Brindel"', "page titles never reach the window title"


@suite.check("attention is requested only when unfocused and the count rises; focus clears it")
def bounce_only_when_unfocused(t):
    shell = t.shell
    shell.focus()
    assert not shell.urgent()
    title_and_badge(t, "(10) focused")
    # A later title is handled in a later pass of the shell's main loop, after the window
    # system has been sent whatever the first one asked of it.
    title_and_badge(t, "(10) focused, later")
    assert not shell.urgent(), "bounced while focused"
    shell.unfocus()
    shell.title("(11) unfocused")
    wait_until(shell.urgent, 10, "the urgency hint")
    shell.focus()
    wait_until(lambda: not shell.urgent(), 10, "the urgency hint to clear on focus")
    # Unfocused again, a count that falls or stays asks for nothing.
    shell.unfocus()
    title_and_badge(t, "(7) fewer")
    title_and_badge(t, "(7) same")
    title_and_badge(t, "(7) same, later")
    assert not shell.urgent(), "bounced for a count that did not rise"


if __name__ == "__main__":
    suite.main()
