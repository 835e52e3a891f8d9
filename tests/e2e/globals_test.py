#!/usr/bin/python3
"""The globals the shell defines for the page."""
from brindel_e2e import Suite, wait_until

suite = Suite("globals")


@suite.check("globals exist at document start in the main frame and not in an iframe")
def globals_main_frame_only(t):
    reports = wait_until(lambda: t.server.of_kind("globals") if len(t.server.of_kind("globals")) >= 2 else None,
                         15, "the frame's report")
    main = [r for r in reports if r["where"] == "main"]
    frame = [r for r in reports if r["where"] == "frame"]
    assert len(main) == 1 and len(frame) == 1, reports
    assert main[0] == {"kind": "globals", "where": "main", "desktop": True, "version": t.opts.version,
                       "origin": t.opts.origin, "location": t.opts.origin}, main
    assert frame[0] == {"kind": "globals", "where": "frame", "desktop": "undefined",
                        "version": "undefined", "origin": "undefined"}, frame


if __name__ == "__main__":
    suite.main()
