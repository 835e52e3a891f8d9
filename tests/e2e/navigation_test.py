#!/usr/bin/python3
"""Navigation: popups and links outside the app go to the system's URL opener, once each."""
from brindel_e2e import Suite, wait_until

suite = Suite("navigation")

MARKER = "https://marker.example/end"


@suite.check("popups launch the opener once each, in order, and open no window")
def popups(t):
    shell = t.shell
    result = shell.run("String(window.open('https://external.example/path?q=1#f'))")
    assert result == "null", result
    shell.run("window.open('https://db.example.net/storage/v1/object/sign/files/attachments/a.png?token=t'); 1")
    shell.run("window.open('https://first.example/1'); window.open('https://second.example/2'); 1")
    shell.run("document.getElementById('blank').click(); 1")
    shell.run("document.getElementById('external').click(); 1")
    shell.open_marker(MARKER)
    lines = shell.opener_lines()
    assert lines == [["1", "https://external.example/path?q=1#f"], ["1", "https://first.example/1"],
                     ["1", "https://second.example/2"], ["1", "https://external.example/blank-target"],
                     ["1", "https://external.example/via-link?x=1"], ["1", MARKER]], lines
    assert shell.run("location.href") == t.opts.origin + "/app"


@suite.check("http and mailto links go to the opener; user info goes nowhere")
def links(t):
    shell = t.shell
    shell.run("document.getElementById('http').click(); 1")
    wait_until(shell.opener_lines, 10, "the http launch")
    shell.run("document.getElementById('mailto').click(); 1")
    wait_until(lambda: len(shell.opener_lines()) == 2, 10, "the mailto launch")
    shell.run("document.getElementById('userinfo').click(); 1")
    shell.open_marker(MARKER)
    lines = shell.opener_lines()
    assert lines == [["1", "http://localhost:%d/elsewhere?x=1" % t.opts.port],
                     ["1", "mailto:team@example.org?subject=Hi"], ["1", MARKER]], lines
    assert shell.run("location.href") == t.opts.origin + "/app"


if __name__ == "__main__":
    suite.main()
