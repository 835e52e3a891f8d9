#!/usr/bin/python3
"""The web process runs in the engine's sandbox."""
import os
import subprocess
import tempfile

from brindel_e2e import Skip, Suite, wait_until, x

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


def sandboxed_home(t, name, text):
    """A user's home whose Documents folder holds NAME with TEXT; skips where the sandbox
    cannot run."""
    why = namespaces_available()
    if why:
        raise Skip(why)
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    os.makedirs(os.path.join(home, "Documents"))
    path = os.path.join(home, "Documents", name)
    with open(path, "w") as f:
        f.write(text)
    return home, path


@suite.check("the web process has a mount namespace of its own and sees neither the user's files nor the login",
             shell=False)
def own_mount_namespace(t):
    home, _ = sandboxed_home(t, "private.txt", "private\n")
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


@suite.check("a file the user picks in the file chooser is read and uploaded by the sandboxed page", shell=False)
def picked_file(t):
    home, picked = sandboxed_home(t, "notes.json", '{"kind": "uploaded", "text": "from the user\'s files"}')
    shell = t.start_shell(home=home)
    shell.run("""(() => {
        const input = document.createElement('input');
        input.type = 'file';
        input.id = 'picker';
        input.style.cssText = 'position:fixed;left:40px;top:40px;width:200px;height:40px';
        input.addEventListener('change', async () => {
          const file = input.files[0];
          try {
            window.__picked = {name: file.name, text: await file.text()};
          } catch (e) {
            window.__picked = {name: file.name, error: String(e)};
          }
          await fetch('/report?gen=@GEN@', {method: 'POST', body: file});
        });
        document.body.appendChild(input);
        return 1; })()""".replace("@GEN@", str(t.server.generation)))
    def open_choosers():
        return [w for w in x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(shell.pid),
                             "--name", "^Select File$").split("\n") if w]

    # As a user would: click, type the path (a typed "/" opens the location entry), press
    # Return — which the entry's completion may take first. Should a keystroke be lost the
    # chooser stays open on a wrong path: cancel it and start over.
    def picked_through_chooser():
        shell.click("document.getElementById('picker')")
        chooser = wait_until(open_choosers, 15, "the file chooser")[0]
        # With no window manager nothing hands the new dialog the keyboard: give it and
        # check it took it.
        def focused():
            x("xdotool", "windowfocus", "--sync", chooser)
            return x("xdotool", "getwindowfocus") == chooser
        wait_until(focused, 10, "the chooser to have the keyboard")
        x("xdotool", "type", "--delay", "20", picked)
        # (An Escape may first close a search popup that took the typing.)
        for key in ("Return", "Return", "Escape", "Escape", "Escape"):
            x("xdotool", "key", key)
            try:
                wait_until(lambda: chooser not in open_choosers(), 2, "the chooser to close")
                if key != "Return":
                    print("the file chooser did not take the typed path; trying again", flush=True)
                return key == "Return"
            except AssertionError:
                pass
        raise AssertionError("the file chooser stays open")
    wait_until(picked_through_chooser, 60, "the file chooser to take the typed path")
    got = wait_until(lambda: shell.run("window.__picked || null"), 15, "the page to read the picked file")
    assert got == {"name": "notes.json", "text": '{"kind": "uploaded", "text": "from the user\'s files"}'}, got
    uploaded = wait_until(lambda: t.server.of_kind("uploaded"), 15, "the upload")
    assert uploaded[0]["text"] == "from the user's files", uploaded


if __name__ == "__main__":
    suite.main()
