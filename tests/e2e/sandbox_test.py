#!/usr/bin/python3
"""The web process runs in the engine's sandbox."""
import os
import subprocess
import tempfile

from brindel_e2e import Skip, Suite, wait_until

suite = Suite("sandbox")


def namespaces_available():
    """None when bubblewrap can make the namespaces the engine asks for, else why not."""
    try:
        probe = subprocess.run(["bwrap", "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "true"],
                               capture_output=True, text=True, timeout=20)
    except FileNotFoundError:
        return "bubblewrap (bwrap) is not installed"
    if probe.returncode != 0:
        return "bubblewrap cannot create namespaces on this machine: " + probe.stderr.strip()
    return None


@suite.check("the web process has a mount namespace of its own and sees neither the user's files nor the login",
             shell=False)
def own_mount_namespace(t):
    why = namespaces_available()
    if why:
        raise Skip(why)
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    os.makedirs(os.path.join(home, "Documents"))
    with open(os.path.join(home, "Documents", "private.txt"), "w") as f:
        f.write("private\n")
    shell = t.start_shell(home=home)
    assert shell.run("fetch('/login').then(r => r.text())") == "ok"
    cookies = os.path.join(home, ".local", "share", t.opts.app_id, "cookies.sqlite")
    wait_until(lambda: os.path.isfile(cookies), 10, "the cookie store")
    pids = wait_until(shell.web_processes, 15, "a web process of the shell")
    mine = os.readlink("/proc/%d/ns/mnt" % shell.pid)
    for pid in pids:
        theirs = os.readlink("/proc/%d/ns/mnt" % pid)
        assert theirs != mine, (pid, theirs, mine)
        # The paths as the web process sees them.
        root = "/proc/%d/root" % pid
        assert os.path.isdir(root + "/usr"), "cannot look into the web process's file system"
        for path in (os.path.join(home, "Documents"), cookies):
            assert not os.path.exists(root + path), path
    # And the page works in there.
    assert shell.run("6 * 7") == 42


# Runs the shell as an ordinary user in a user namespace that may make no further ones, as
# in a container without user namespaces: bubblewrap then fails.
NO_NAMESPACES = ["unshare", "--user", "--map-root-user", "sh", "-c",
                 'echo 1 > /proc/sys/user/max_user_namespaces && '
                 'exec unshare --user --map-user=1000 --map-group=1000 "$@"', "no-namespaces"]


@suite.check("where bubblewrap cannot make namespaces the shell still shows its page, and says so", shell=False)
def without_namespaces(t):
    probe = subprocess.run(NO_NAMESPACES + ["/usr/bin/bwrap", "--ro-bind", "/", "/", "--unshare-pid", "true"],
                           capture_output=True, text=True, timeout=20)
    if "namespace" not in probe.stderr or probe.returncode == 0:
        raise Skip("cannot make a user namespace without further namespaces here: %r" % probe.stderr.strip())
    shell = t.start_shell(wrapper=NO_NAMESPACES)
    assert shell.run("6 * 7") == 42
    with open(shell.log_path, errors="replace") as f:
        log = f.read()
    assert "web pages run without the sandbox" in log, log


if __name__ == "__main__":
    suite.main()
