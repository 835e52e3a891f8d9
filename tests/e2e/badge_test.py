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


def quiet_titles(t, titles, marker):
    """Sets titles that leave the launcher as it is, then `marker`, whose count differs: the
    shell handles titles in order, so once the marker's signal is here, any the earlier titles
    caused would be too. Returns the signals since the first title."""
    before = len(t.bus.badges)
    for title in titles:
        t.shell.title(title)
    t.shell.title(marker)
    wait_until(lambda: len(t.bus.badges) > before, 10,
               lambda: "the badge signal for %r (have %r)" % (marker, t.bus.badges))
    return [(b[1], b[2]) for b in t.bus.badges[before:]]


@suite.check("badge signals follow the count 2, 5, 5, 3 and then go away, one per change; the window title stays")
def badge_follows_titles(t):
    bus, shell = t.bus, t.shell
    shell.unfocus()
    start = len(bus.badges)
    # The page must change its title for the engine to report it, so the text after the
    # count differs while the counts go 2, 5, 5, 3.
    for title in ["(2) a", "(5) b"]:
        title_and_badge(t, title)
    assert quiet_titles(t, ["(5) c"], "(3) d") == [(3, True)], bus.badges[start:]
    title_and_badge(t, "Nothing unread")
    assert quiet_titles(t, ["Still nothing", "(0) zero is nothing"], "(1) e") == [(1, True)], bus.badges[start:]
    got = [(b[1], b[2]) for b in bus.badges[start:]]
    assert got == [(2, True), (5, True), (3, True), (0, False), (1, True)], got
    assert all(b[0] == bus.badges[start][0] for b in bus.badges[start:]), bus.badges
    assert bus.badges[start][0] == "application://%s.desktop" % t.opts.app_id, bus.badges[start]
    assert shell.window_name() == 'WM_NAME(STRING) = "Brindel"', "page titles never reach the window title"


@suite.check("a title changing every 10 ms for 5 s with the count at 4 sends the launcher nothing new")
def blinking_title_sends_no_repeats(t):
    bus, shell = t.bus, t.shell
    title_and_badge(t, "(4) Chat")
    start = len(bus.badges)
    # Halfway, one title with another count: the titles do reach the shell meanwhile.
    shell.run("""(() => { let i = 0; const began = performance.now(); let midway = false;
        window.__e2eBlinks = 0;
        const timer = setInterval(() => {
          const elapsed = performance.now() - began;
          if (elapsed >= 5000) { clearInterval(timer); document.title = '(6) done'; return; }
          if (!midway && elapsed >= 2500) { midway = true; document.title = '(5) midway'; return; }
          window.__e2eBlinks += 1;
          document.title = (i++ % 2 ? '(4) Chat' : '(4) \\u2022 Chat');
        }, 10);
        return 1; })()""")
    wait_until(lambda: any(b[1] == 6 for b in bus.badges[start:]), 20,
               lambda: "the badge 6 at the end (have %d signals)" % (len(bus.badges) - start))
    blinks = shell.run("window.__e2eBlinks")
    got = [(b[1], b[2]) for b in bus.badges[start:]]
    print("%d title changes with the count at 4: %d launcher signals" % (blinks, len(got)))
    assert blinks > 200, blinks
    assert got == [(5, True), (4, True), (6, True)], "%d signals: %r..." % (len(got), got[:8])


@suite.check("attention is requested only when unfocused and the count rises; focus clears it")
def bounce_only_when_unfocused(t):
    shell = t.shell
    shell.focus()
    assert not shell.urgent()
    title_and_badge(t, "(10) focused")
    # A later title is handled in a later pass of the shell's main loop, after the window
    # system has been sent whatever the first one asked of it.
    title_and_badge(t, "(11) focused, later")
    assert not shell.urgent(), "bounced while focused"
    shell.unfocus()
    shell.title("(12) unfocused")
    wait_until(shell.urgent, 10, "the urgency hint")
    shell.focus()
    wait_until(lambda: not shell.urgent(), 10, "the urgency hint to clear on focus")
    # Unfocused again, a count that falls or stays asks for nothing.
    shell.unfocus()
    title_and_badge(t, "(7) fewer")
    quiet_titles(t, ["(7) same", "(7) same, later"], "(6) fewer still")
    assert not shell.urgent(), "bounced for a count that did not rise"


if __name__ == "__main__":
    suite.main()
