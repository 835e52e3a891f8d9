#!/usr/bin/python3
"""What a page can take without asking: the machine's memory and the data folder's disk. The
engine ends a page that keeps allocating well before it takes the memory the shell may use (the
machine's, or its memory cgroup's), the bar says why and the chat comes back; the page's own
storage leaves part of its disk free, and a full data disk is told once, at start and during a
run. The checks make and remove their own memory cgroup and tmpfs disks (as root)."""
import errno
import html
import os
import re
import shutil
import subprocess
import tempfile
import time

from brindel_e2e import Skip, Suite, answering, main_loads, wait_until
from native_ui import info_bar

suite = Suite("resources")

MiB = 1 << 20
GiB = 1 << 30
LOGIN_NOTICE = "Your login will not be kept"


def needs_root():
    if os.geteuid() != 0:
        raise Skip("memory cgroups and tmpfs mounts need root")


# --- a memory cgroup of the check's own -------------------------------------------------------

def _mounts():
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            dash = fields.index("-")
            yield fields[4], fields[dash + 1], fields[dash + 3].split(",")


class MemoryCgroup:
    """A memory cgroup below this process's own, with a limit, for the shell and all it starts
    (cgroup v1's memory controller, or v2's)."""

    def __init__(self, limit):
        needs_root()
        own = {}
        with open("/proc/self/cgroup") as f:
            for line in f:
                hid, controllers, path = line.rstrip("\n").split(":", 2)
                if "memory" in controllers.split(","):
                    own["v1"] = path
                elif hid == "0" and not controllers:
                    own["v2"] = path
        parent = None
        for mount_point, fstype, options in _mounts():
            if fstype == "cgroup" and "memory" in options and "v1" in own:
                parent, self.kind = mount_point + own["v1"], "v1"
                break
            if fstype == "cgroup2" and "v2" in own:
                candidate = mount_point + own["v2"]
                try:
                    with open(os.path.join(candidate, "cgroup.controllers")) as f:
                        if "memory" in f.read().split():
                            parent, self.kind = candidate, "v2"
                except OSError:
                    pass
        if parent is None:
            raise Skip("no memory cgroup controller to make a cgroup with")
        self.path = os.path.join(parent.rstrip("/"), "brindel-e2e-%d" % os.getpid())
        try:
            os.mkdir(self.path)
            if self.kind == "v1":
                self._write("memory.limit_in_bytes", str(limit))
            else:
                self._write("memory.max", str(limit))
        except OSError as e:
            self.remove()
            raise Skip("cannot make a memory cgroup with a limit in %s: %s" % (parent, e))

    def _write(self, name, value):
        with open(os.path.join(self.path, name), "w") as f:
            f.write(value)

    def wrapper(self):
        """Runs the shell (the last argument) in this cgroup."""
        return ["sh", "-c", 'echo $$ > "$0/cgroup.procs" && exec "$1"', self.path]

    def oom_kills(self):
        """How many processes the kernel's out-of-memory killer ended in this cgroup."""
        name = "memory.oom_control" if self.kind == "v1" else "memory.events"
        with open(os.path.join(self.path, name)) as f:
            for line in f:
                key, _, value = line.partition(" ")
                if key == "oom_kill":
                    return int(value)
        return 0

    def remove(self):
        # The processes of an ended shell may take a moment to leave.
        end = time.monotonic() + 15
        while os.path.isdir(self.path):
            try:
                os.rmdir(self.path)
            except OSError as e:
                if e.errno != errno.EBUSY or time.monotonic() > end:
                    raise
                time.sleep(0.1)


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


# 10 MiB every 100 ms, every page of it written so that it is really taken, up to 3 GiB.
HOG = """(() => { window.__e2eHog = []; const timer = setInterval(() => {
    if (window.__e2eHog.length >= 300) { clearInterval(timer); return; }
    const block = new Uint8Array(10 * 1024 * 1024);
    for (let i = 0; i < block.length; i += 4096) block[i] = 1;
    window.__e2eHog.push(block);
  }, 100); return 1; })()"""


@suite.check("a page taking 100 MB a second in a 4 GiB cgroup is ended by the engine before 2 GB, not by the "
             "kernel; the bar says it used too much memory and the chat comes back", shell=False)
def runaway_page_is_ended(t):
    cgroup = MemoryCgroup(4 * GiB)
    shell = None
    try:
        shell = t.start_shell(cgroup.wrapper())
        pages = wait_until(shell.web_processes, 15, "the page's process")
        loads = len(main_loads(t))
        # The chat's page waits on the server once it is asked for again: the bar stays up
        # meanwhile, so it can be read.
        t.server.hold_app_page()
        shell.run(HOG)
        began = time.monotonic()
        peak, ended = 0.0, None
        while time.monotonic() - began < 60:
            peak = max([peak] + [rss_mb(pid) for pid in pages])
            if not all(alive(pid) for pid in pages):
                ended = time.monotonic() - began
                break
            time.sleep(0.05)
        print("the page took %.0f MB at most and was ended %s" % (
            peak, "%.1f s after it began to allocate" % ended if ended is not None else "never (60 s)"))
        assert ended is not None, "nothing ended the page: its process held %.0f MB after 60 s" % peak
        bar = wait_until(lambda: (info_bar(shell.pid) or None), 15, "the bar above the page")
        assert re.search(r"used more memory than allowed", bar.text), bar
        t.server.release_app_page()
        wait_until(lambda: len(main_loads(t)) > loads, 30, "the chat to come back")
        answering(shell)
        assert cgroup.oom_kills() == 0, "the kernel's out-of-memory killer ended %d processes" % cgroup.oom_kills()
        # Ended past the limit (a quarter of 4 GiB, at least 1 GiB) by what 100 MB a second adds
        # between two looks of the engine's, well before half the cgroup.
        assert peak < 2 * 1024, "the page took %.0f MB before it was ended" % peak
        # Back within a second: the bar keeps saying what happened, with nothing left to do.
        after = wait_until(lambda: (bar := info_bar(shell.pid)) and "started it again." in bar.text and bar, 15,
                           lambda: "the bar to say the chat was started again: %r" % info_bar(shell.pid))
        assert "used more memory than allowed" in after.text and not any(
            name in after.buttons for name in ("Try now", "Restart now")), after
    finally:
        t.server.release_app_page()
        if shell is not None:
            shell.stop()
            t.bus.settle_after_exit(shell.pid)
        cgroup.remove()


# --- a small data disk ---------------------------------------------------------------------

class SmallDisk:
    """A tmpfs of `size_mb` mounted (by this check, as root) at `path`."""

    def __init__(self, path, size_mb):
        needs_root()
        if not shutil.which("mount"):
            raise Skip("mount is missing")
        os.makedirs(path, exist_ok=True)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm,mode=0755" % size_mb, "brindel-e2e", path],
                              capture_output=True, text=True, timeout=10)
        if done.returncode != 0:
            raise Skip("cannot mount a tmpfs: %s" % done.stderr.strip())
        self.path = path

    def free(self):
        st = os.statvfs(self.path)
        return st.f_bavail * st.f_frsize

    def fill(self, name="filler"):
        """Writes a file until the disk has no room left, as another program would."""
        with open(os.path.join(self.path, name), "ab", buffering=0) as f:
            for chunk in (MiB, 4096, 1):
                try:
                    while True:
                        f.write(b"\0" * chunk)
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise
        assert self.free() == 0, self.free()

    def unmount(self):
        # Lazily: a process of the shell may still be letting go of it.
        subprocess.run(["umount", "-l", self.path], capture_output=True, timeout=10)


def login_notices(bus):
    return [html.unescape(a[4]) for (a, _) in bus.notifies() if a[3] == LOGIN_NOTICE]


def full_disk_text(data):
    return ("The disk that holds Brindel's website data in %s is full: until there is room on it again, "
            "your login and what the chat saves are not kept." % data)


def with_data_disk(t, size_mb, scenario):
    """Runs `scenario(shell, disk, data)` with the user's data folder on a tmpfs of its own."""
    home = tempfile.mkdtemp(prefix="user-", dir=t.tmp)
    disk = SmallDisk(os.path.join(home, ".local", "share"), size_mb)
    shell = None
    try:
        def start():
            nonlocal shell
            shell = t.start_shell(home=home)
            return shell
        scenario(start, disk, os.path.join(disk.path, t.opts.app_id))
    finally:
        if shell is not None:
            shell.stop()
            t.bus.settle_after_exit(shell.pid)
        disk.unmount()
        shutil.rmtree(home, ignore_errors=True)


@suite.check("a data disk full before the start is told once, and the chat runs all the same", shell=False)
def full_disk_at_start(t):
    def scenario(start, disk, data):
        disk.fill()
        shell = start()
        told = wait_until(lambda: login_notices(t.bus), 15, "the notice at start")
        assert told == [full_disk_text(data)], told
        assert shell.run("1") == 1
        time.sleep(12)  # the disk stays full while the shell looks again twice: part of the scenario
        assert login_notices(t.bus) == told, "told more than once: %r" % login_notices(t.bus)
        with open(shell.log_path, errors="replace") as f:
            assert full_disk_text(data) in f.read()
    with_data_disk(t, 8, scenario)


# Stores 4 MiB records in IndexedDB until a write is refused (or 1.2 GiB went in).
FILL_INDEXEDDB = """(async () => {
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('e2e-fill', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('blocks');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  for (let i = 0; i < 300; i += 1) {
    const block = new Uint8Array(4 * 1024 * 1024).fill(i & 255);
    try {
      await new Promise((resolve, reject) => {
        const tx = db.transaction('blocks', 'readwrite');
        const put = tx.objectStore('blocks').put(block, i);
        tx.oncomplete = resolve;
        tx.onerror = tx.onabort = () => reject(tx.error || put.error);
      });
    } catch (e) {
      return {stored: 4 * i, error: e ? e.name : 'unknown'};
    }
  }
  return {stored: 1200, error: null};
})()"""


@suite.check("the page's IndexedDB leaves most of a 1 GiB data disk free; the disk filled by another program is "
             "told once, and again after it had room", shell=False)
def disk_filled_during_a_run(t):
    def scenario(start, disk, data):
        shell = start()
        result = shell.run(FILL_INDEXEDDB, timeout=120)
        free = disk.free()
        print("the page stored %d MiB in IndexedDB before %s; %.0f MiB of the 1 GiB disk stayed free" % (
            result["stored"], result["error"], free / MiB))
        assert result["error"] == "QuotaExceededError" and result["stored"] >= 100, result
        assert free >= 512 * MiB, "the page's storage left %.0f MiB free" % (free / MiB)
        assert login_notices(t.bus) == [], login_notices(t.bus)
        disk.fill()
        told = wait_until(lambda: login_notices(t.bus), 15, "the notice once the disk is full")
        assert told == [full_disk_text(data)], told
        time.sleep(12)  # the disk stays full while the shell looks again twice: part of the scenario
        assert len(login_notices(t.bus)) == 1, login_notices(t.bus)
        os.remove(os.path.join(disk.path, "filler"))
        time.sleep(6)  # the disk has room while the shell looks again: part of the scenario
        disk.fill()
        wait_until(lambda: len(login_notices(t.bus)) == 2, 15, "the notice when the disk is full again")
        assert shell.run("1") == 1
    # The engine counts a disk's size in whole gigabytes: 1 GiB is the smallest it sees as it is.
    with_data_disk(t, 1024, scenario)


if __name__ == "__main__":
    suite.main()
