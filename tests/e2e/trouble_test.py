#!/usr/bin/python3
"""No silent failures: what keeps a link from opening or the login from lasting is told to
the user in a notice of the shell, and the shell's traces on disk are private and do not pile
up."""
import html
import json
import os
import re
import shutil
import signal
import stat
import tempfile

from brindel_e2e import Skip, Suite, wait_until
from sandbox_test import namespaces_available

suite = Suite("trouble")

OPENER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recording-opener")
EXTERNAL = "https://external.example/via-link?x=1"
# The longest address handed to the opener, and one of 200 KB.
LONGEST = 32 * 1024
HUGE = 200 * 1024


def needs_root_and_unshare():
    if os.geteuid() != 0 or not shutil.which("unshare"):
        raise Skip("hiding the opener needs root and unshare")


def in_mount_namespace(script, *args):
    """A wrapper that runs the shell in a private mount namespace after `script` (sh, with
    `args` as $0, $1, ...; the shell's binary comes last)."""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            script + ' && exec "$%d"' % len(args)] + list(args)


def notices(bus, summary):
    return [a for (a, _) in bus.notifies() if a[3] == summary]


def open_huge_link(shell, bus):
    """A launch the shell refuses with a notice of its own. Notices go out in the order they
    are asked for, so once this one is here, every one asked for before it is too."""
    before = len(notices(bus, "A link was not opened"))
    shell.run("window.open('https://huge.example/?' + 'a'.repeat(%d)); 1" % HUGE)
    wait_until(lambda: len(notices(bus, "A link was not opened")) > before, 10, "the notice of the long link")


def opener_done(shell):
    """No opener of the shell's runs or waits to be reaped: every exit has been heard."""
    return not [c for c in shell.children() if "recording-opener" in c[2] or c[1] == "Z"]


def hidden_opener(t):
    needs_root_and_unshare()
    return in_mount_namespace('mount -t tmpfs tmpfs "$0"', os.path.dirname(OPENER)), {}


def unexecutable_opener(t):
    needs_root_and_unshare()
    copy = os.path.join(t.tmp, "opener-without-x")
    shutil.copyfile(OPENER, copy)
    os.chmod(copy, 0o644)
    return in_mount_namespace('mount --bind "$0" "$1"', copy, OPENER), {}


def failing_opener(t):
    return (), {"BRINDEL_E2E_OPENER_STATUS": "4"}


@suite.check("an opener that is missing, cannot run or fails is told once, however many links are clicked",
             shell=False)
def opener_trouble_told_once(t):
    cases = [(hidden_opener, "is missing", 0), (unexecutable_opener, "is not executable", 0),
             (failing_opener, "reported a failure (exit status 4)", 2)]
    for make, why, recorded in cases:
        wrapper, env = make(t)
        shell = t.start_shell(wrapper, env=env)
        for _ in range(2):
            shell.click("document.getElementById('external')")
        wait_until(lambda: len(shell.opener_lines()) == recorded and opener_done(shell), 15,
                   lambda: "the openers to end: %r %r" % (shell.opener_lines(), shell.children()))
        open_huge_link(shell, t.bus)
        told = notices(t.bus, "Links cannot open in your browser")
        assert len(told) == 1, (why, told)
        # The fake server reads bodies as markup: the shell escapes them.
        assert html.unescape(told[0][4]) == "The system's URL opener %s %s." % (OPENER, why), told[0][4]
        with open(shell.log_path, errors="replace") as f:
            assert ("the URL opener %s %s" % (OPENER, why)) in f.read()
        shell.stop()
        t.bus.settle_after_exit(shell.pid)
        t.bus.reset()


@suite.check("a link too long for the opener is not handed over, and the user is told")
def long_link_told(t):
    shell = t.shell
    # Exactly as long as the opener is given: it goes.
    longest = "https://long.example/?q=" + "a" * (LONGEST - len("https://long.example/?q="))
    shell.run("window.open(%s); 1" % json.dumps(longest))
    wait_until(lambda: shell.opener_lines(), 10, "the longest link's launch")
    shell.run("""(() => { const b = document.createElement('button'); b.id = 'huge'; b.textContent = 'huge';
                 b.style.cssText = 'position:fixed;left:300px;top:300px;padding:20px';
                 b.onclick = () => window.open('https://huge.example/?' + 'a'.repeat(%d));
                 document.body.append(b); return 1; })()""" % HUGE)
    shell.click("document.getElementById('huge')")
    told = wait_until(lambda: notices(t.bus, "A link was not opened"), 10, "the notice of the long link")
    assert html.unescape(told[0][4]) == "Its address is 201 KB long; your browser is given addresses of up to 32 KB.", told[0][4]
    shell.settle_opener()
    assert [len(line[1]) for line in shell.opener_lines()] == [LONGEST], "the long link was handed over"


def file_in_the_way(t, home):
    """The data folder cannot be made: a file has its name."""
    data = os.path.join(home, ".local", "share", t.opts.app_id)
    os.makedirs(os.path.dirname(data))
    with open(data, "w"):
        pass
    return (), {}, data, "Not a directory"


def cache_file_in_the_way(t, home):
    """The cache folder cannot be made: without it the data cannot be kept either."""
    cache = os.path.join(home, ".cache", t.opts.app_id)
    os.makedirs(os.path.dirname(cache))
    with open(cache, "w"):
        pass
    return (), {}, cache, "Not a directory"


def read_only_folder(t, home):
    needs_root_and_unshare()
    data = os.path.join(home, ".local", "share", t.opts.app_id)
    os.makedirs(data, mode=0o700)
    wrapper = in_mount_namespace('mount --bind "$0" "$0" && mount -o remount,bind,ro "$0"', data)
    return wrapper, {}, data, "Read-only file system"


@suite.check("website data that cannot be written is told at start-up", shell=False)
def unwritable_data_told(t):
    for make in (file_in_the_way, cache_file_in_the_way, read_only_folder):
        home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
        wrapper, env, data, why = make(t, home)
        shell = t.start_shell(wrapper, home=home, env=env)
        expected = ("Brindel cannot write its website data in %s (%s): you will have to sign in again at "
                    "every start." % (data, why))
        told = wait_until(lambda: notices(t.bus, "Your login will not be kept"), 15, "the notice at start-up")
        assert [html.unescape(a[4]) for a in told] == [expected], told
        with open(shell.log_path, errors="replace") as f:
            assert expected in f.read()
        assert shell.run("1") == 1, "the page runs all the same"
        shell.stop()
        t.bus.settle_after_exit(shell.pid)
        t.bus.reset()


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


@suite.check("the website data is private: its folders are 0700 and the cookie store 0600, also when they were not",
             shell=False)
def private_website_data(t):
    for loose in (False, True):
        home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
        data = os.path.join(home, ".local", "share", t.opts.app_id)
        cache = os.path.join(home, ".cache", t.opts.app_id)
        store = os.path.join(data, "cookies.sqlite")
        if loose:
            # As a shell of an earlier version, or the user, left them.
            for folder in (data, cache):
                os.makedirs(folder)
                os.chmod(folder, 0o755)
            with open(store, "w"):
                pass
            os.chmod(store, 0o644)
        shell = t.start_shell(home=home)
        assert shell.run("fetch('/login').then(r => r.text())") == "ok"
        wait_until(lambda: os.path.getsize(store) > 0, 15, "the cookie store to be written")
        got = {"data": mode(data), "cache": mode(cache), "store": mode(store)}
        assert got == {"data": 0o700, "cache": 0o700, "store": 0o600}, (loose, {k: oct(v) for k, v in got.items()})
        beside = [n for n in os.listdir(data) if n.startswith("cookies.sqlite-")]
        assert all(mode(os.path.join(data, n)) == 0o600 for n in beside), beside
        shell.stop()


def sandbox_folders(runtime, pid):
    root = os.path.join(runtime, ".flatpak")
    try:
        return sorted(n for n in os.listdir(root) if re.fullmatch(r"webkit-%d-[0-9]+" % pid, n))
    except FileNotFoundError:
        return []


def described_process(runtime, name):
    """The process a folder describes (bubblewrap's first child, the parent of the sandboxed
    process), or None while its info is not written yet."""
    try:
        with open(os.path.join(runtime, ".flatpak", name, "bwrapinfo.json")) as f:
            return json.load(f)["child-pid"]
    except ValueError:
        return None


def parent_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        stat_line = f.read()
    return int(stat_line[stat_line.rindex(")") + 2:].split()[1])


@suite.check("the sandbox's folder of a web process that ended goes, and all the shell's when it quits", shell=False)
def sandbox_folders_cleaned(t):
    why = namespaces_available()
    if why:
        raise Skip(why)
    runtime = tempfile.mkdtemp(prefix="run-", dir=t.tmp)
    shell = t.start_shell(env={"XDG_RUNTIME_DIR": runtime})
    pids = wait_until(shell.web_processes, 15, "a web process of the shell")
    sandboxes = {parent_of(pid) for pid in pids}
    ended = wait_until(lambda: [n for n in sandbox_folders(runtime, shell.pid)
                                if described_process(runtime, n) in sandboxes], 15, "the web process's folder")
    loads = len([r for r in t.server.of_kind("globals") if r.get("where") == "main"])
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    wait_until(lambda: len([r for r in t.server.of_kind("globals") if r.get("where") == "main"]) > loads, 30,
               "the app page back in a new web process")

    def left():
        return [(n, described_process(runtime, n)) for n in sandbox_folders(runtime, shell.pid)]
    wait_until(lambda: not set(ended) & set(sandbox_folders(runtime, shell.pid)), 15,
               lambda: "the folder of the ended process %r to go: %r" % (ended, left()))
    # The others describe processes that run (or are being started).
    assert all(pid is None or os.path.exists("/proc/%d" % pid) for _, pid in left()), left()
    shell.key("ctrl+q")
    assert shell.wait_exit() == 0
    assert sandbox_folders(runtime, shell.pid) == [], sandbox_folders(runtime, shell.pid)


if __name__ == "__main__":
    suite.main()
