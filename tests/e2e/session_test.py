#!/usr/bin/python3
"""The user's website data outlives the process: a login made in one run is there in the next,
and only for the same user's data folder of this application."""
import os
import tempfile

from brindel_e2e import Suite

suite = Suite("session")


def log_in_and_quit(t, home):
    shell = t.start_shell(home=home)
    assert t.server.app_cookies == [None], t.server.app_cookies
    assert shell.run("fetch('/login').then(r => r.text())") == "ok"
    # The engine took the cookie in this run.
    assert shell.run("fetch('/app').then(() => 1)") == 1
    assert "session=e2e-login" in (t.server.app_cookies[-1] or ""), t.server.app_cookies
    shell.key("ctrl+q")
    assert shell.wait_exit() == 0


@suite.check("a login cookie survives a restart: the first request of the next run carries it", shell=False)
def login_survives_restart(t):
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    log_in_and_quit(t, home)
    # Kept under the data folder named by the application id, in SQLite.
    store = os.path.join(home, ".local", "share", t.opts.app_id, "cookies.sqlite")
    assert os.path.isfile(store), os.listdir(os.path.join(home, ".local", "share"))

    t.start_shell(home=home)
    first = t.server.app_cookies[0]
    assert first is not None and "session=e2e-login" in first, t.server.app_cookies


@suite.check("another data folder starts logged out", shell=False)
def other_data_folder_is_logged_out(t):
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    log_in_and_quit(t, home)
    t.start_shell(home=home, env={"XDG_DATA_HOME": os.path.join(home, "other-data")})
    assert t.server.app_cookies[0] is None, t.server.app_cookies


if __name__ == "__main__":
    suite.main()
