#!/usr/bin/python3
"""The shell beside the bare engine and a Chromium app window, on one generated chat page.

    bench/side_by_side.py [--shell LABEL=BINARY ...] [--bare LABEL=ARGS ...] [--rounds 3]
                          [--busy-seconds 60] [--long-minutes 30] [--max-other 20]
                          [--variants a,b,...] [--json FILE]

One command: it builds the bare engine window (bench/bare_window.cpp) when it is missing or
older than its source, then runs itself again inside a private network namespace (loopback
only) under an X server and a session bus of its own. There it serves a generated chat page
(2,000 messages with images, ~200 KB of JavaScript) on the shell's app origin and runs every
variant in turn, the order rotated each round. Per run, on a time line anchored at the page's
load event (a beacon POST from its load handler):

  launch->load    process start to the load beacon
  PSS, RSS        of the whole process tree, 1 s after load (smaps_rollup)
  USS             the tree's private memory then: unlike PSS, it does not fall when other
                  programs on the machine map the same libraries (other WebKit programs split
                  the engine's pages with the shell, and Chromium's with nobody)
  alone           the tree's memory as if no other program mapped its libraries: private
                  pages plus each shared file region once (the fair figure on a shared machine)
  PSS settled     the tree's PSS, USS and alone figure at load+30 s, once the lazily loaded images are in
  CPU 1-11 s      utime+stime of the tree over load+1..11 s, in % of one core
  CPU 20-30 s     the same over load+20..30 s
  idle CPU        the same over load+20..30 s, when nothing happens
  idle wake-ups   voluntary context switches of every thread of the tree per second there
  text busy CPU   while the page adds one text message a second and updates the unread count
                  in its title (--busy-seconds; 60 s is the real figure, less for a quick run)
  photo busy CPU  the same, with a photo in every fourth message, after a 10 s pause
  growth          PSS after a busy period minus PSS before it
  after CPU       end+1..6 s of a busy period: whether a core stays busy once messages stop

--bare LABEL=ARGS adds a bare engine window on the shell's own rendering path with the given
bare-window options (its memory levers: "--cache-model viewer", "--web-memory 300:0.5:0.8:5",
...; NAME=VALUE words set its environment), so each lever is measured alone against the same
build, beside "bare-software".

"bare-lazy-images" is "bare-software" without one step of the integration layer, its switch
of every lazy image in the message log to eager loading: the difference is what that step costs.

--launch-only ends every run at its load beacon: launch->load and the CPU time spent on it,
over many rounds in a few minutes.

--warm starts each variant once before the measured run, with the same home: the measured
start finds its profile and HTTP cache, as a client used yesterday does.

--long-minutes N replaces the two busy periods by a busy day of N minutes (a message every
2 s, a photo every 6 s; the page keeps the newest --long-keep messages, 2,000 by default, as a
chat keeps a window of its history): it prints the tree's PSS by process every minute and
whether it levels off (at most +30 MB after minute 5 and +5 MB over the last ten minutes).
  X CPU           the X server over load+1..11 s (compositing work that leaves the tree)

Every window also records the CPU that processes outside the benchmark used meanwhile
(/proc/stat minus the benchmark's session); a run where that exceeds --max-other % of a core
in any window counts as disturbed. The summary gives median [min-max] over clean runs, or over
all runs marked "disturbed" when no run of a variant was clean, with the disturbance seen.
"""
import argparse
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zlib
import struct
import http.server

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")
CHROMIUM = "/usr/bin/chromium"
MESSAGES = 2000
PHOTOS_EVERY = 5
BUSY_DELAY_S = 32  # page side: the first busy period starts this long after load
PHASE_PAUSE_S = 10  # between the text and the photo period: the after-burst window fits in it
LONG_MESSAGE_EVERY_S = 2  # the long day: a message every 2 s ...
LONG_PHOTO_EVERY = 3  # ... and a photo with every third (one every 6 s)
WINDOW = (1280, 860)  # every variant's window, the shell's own size, at the screen's top-left corner
SETTLE_AFTER_LOAD_S = 3  # the screen watcher grabs until at least load+3 s ...
SETTLE_STABLE_S = 2  # ... and 2 s without any change of the picture ...
SETTLE_DEADLINE_S = 20  # ... but not beyond load+20 s


# --- the generated page ----------------------------------------------------------------

def png(width, height, pixel_row):
    raw = b"".join(b"\x00" + pixel_row(y) for y in range(height))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


def make_images():
    rng = random.Random(7)
    avatars = []
    for _ in range(48):
        a = bytes(rng.randrange(40, 220) for _ in range(3))
        b = bytes(rng.randrange(40, 220) for _ in range(3))
        rows = [(a * 8 + b * 8) * 4 + a * 8 for _ in range(2)]
        avatars.append(png(72, 72, lambda y, rows=rows: rows[(y // 8) % 2][: 72 * 3]))
    photos = []
    for k in range(20):
        base = [rng.randrange(256) for _ in range(3)]
        def row(y, base=base, k=k):
            return bytes((base[c] + x * (c + 1) + y * (k + 1)) & 0xFF for x in range(320) for c in range(3))
        photos.append(png(320, 200, row))
    return avatars, photos


WORDS = ("deploy review build tests merged ticket release notes meeting lunch today tomorrow "
         "sync design spec fixed broken flaky cache memory latency screen window update page "
         "server client token channel thread emoji reaction please thanks agreed later soon").split()
NAMES = ["Ana", "Bo", "Chen", "Dara", "Eli", "Farah", "Gus", "Hana", "Ivo", "Jun", "Kai", "Lea"]


def make_messages():
    rng = random.Random(11)
    out = []
    for i in range(MESSAGES):
        words = [rng.choice(WORDS) for _ in range(rng.randrange(6, 40))]
        if i % 37 == 0:
            words.insert(rng.randrange(len(words)), "@here")
        out.append({
            "id": i,
            "author": NAMES[i % len(NAMES)],
            "avatar": i % 48,
            "time": "%02d:%02d" % (8 + i // 200, i % 60),
            "text": " ".join(words).capitalize() + ".",
            "photo": i if i % PHOTOS_EVERY == 0 else None,
        })
    return out


def make_script(target_bytes=200_000):
    """The page's own code: a small renderer plus generated modules that all run once at start."""
    parts = ["""(function () {
'use strict';
const modules = [];
const define = (name, factory) => modules.push([name, factory]);
"""]
    i = 0
    while sum(len(p) for p in parts) < target_bytes:
        parts.append(f"""define('feature{i}', function () {{
  const table = {{ id: {i}, label: 'feature-{i}', weight: {i % 17}, flags: [{i % 3}, {i % 5}, {i % 7}] }};
  function format(value) {{
    switch (value % 5) {{
      case 0: return table.label + ':' + value;
      case 1: return String(value * table.weight);
      case 2: return table.flags.map((f) => f + value).join(',');
      case 3: return JSON.stringify({{ v: value, id: table.id }});
      default: return '#' + value.toString(16);
    }}
  }}
  class Widget{i} {{
    constructor(options) {{ this.options = options; this.cache = new Map(); }}
    render(n) {{
      if (this.cache.has(n)) return this.cache.get(n);
      const text = format(n) + '/' + Object.keys(this.options).length;
      this.cache.set(n, text);
      return text;
    }}
  }}
  return {{ init(n) {{ let s = 0; for (let j = 0; j < n; j++) s += new Widget{i}({{ j }}).render(j).length; return s; }} }};
}});
""")
        i += 1
    parts.append("""
const config = window.__BENCH__;
function beacon(what, body) {
  try {
    fetch('/beacon/' + what + '?run=' + config.run, { method: 'POST', keepalive: true, body: body || null });
  } catch (_) { /* no server */ }
}
let checksum = 0;
for (const [, factory] of modules) checksum += factory().init(3);
window.__benchChecksum = checksum;

function messageElement(m) {
  const item = document.createElement('div');
  item.className = 'workspace-message';
  item.dataset.id = String(m.id);
  const avatar = document.createElement('img');
  avatar.className = 'avatar';
  avatar.src = '/img/avatar/' + m.avatar + '.png';
  avatar.width = 36; avatar.height = 36; avatar.alt = '';
  item.appendChild(avatar);
  const body = document.createElement('div');
  body.className = 'message-body';
  const meta = document.createElement('div');
  meta.className = 'meta';
  const who = document.createElement('strong');
  who.textContent = m.author;
  const when = document.createElement('time');
  when.textContent = m.time;
  meta.append(who, ' ', when);
  const prose = document.createElement('div');
  prose.className = 'prose-message';
  const p = document.createElement('p');
  p.textContent = m.text;
  prose.appendChild(p);
  body.append(meta, prose);
  if (m.photo !== null) {
    const photo = document.createElement('img');
    photo.className = 'photo';
    photo.loading = 'lazy';
    photo.src = '/img/photo/' + m.photo + '.png';
    photo.width = 320; photo.height = 200; photo.alt = '';
    body.appendChild(photo);
  }
  item.appendChild(body);
  return item;
}

const log = document.querySelector('.workspace-message-log');
const fragment = document.createDocumentFragment();
for (const m of JSON.parse(document.getElementById('messages').textContent)) fragment.appendChild(messageElement(m));
log.appendChild(fragment);
// A chat opens a conversation at its newest message and follows new ones while the reader
// is at the bottom; without this a browser would never show (or load) a new photo.
log.scrollTop = log.scrollHeight;

// The busy periods in turn: each adds messages at its own pace (a photo every `photoEvery`
// messages, none when 0) and writes the running unread count into the title, as a chat does.
let arrived = 0;
function phase(list, i) {
  if (i >= list.length) return;
  const p = list[i];
  beacon(p.name + '-start');
  let n = 0;
  const timer = setInterval(() => {
    n += 1;
    arrived += 1;
    const atBottom = log.scrollHeight - log.scrollTop - log.clientHeight < 100;
    log.appendChild(messageElement({
      id: 100000 + arrived, author: 'Busy', avatar: arrived % 48, time: 'now',
      text: 'Message ' + arrived + ' arrived while the window was open.',
      photo: p.photoEvery && n % p.photoEvery === 0 ? 10000 + arrived : null,
    }));
    // A chat keeps a window of its history in the page, not the whole day.
    while (p.keep && log.childElementCount > p.keep) log.firstElementChild.remove();
    if (atBottom) log.scrollTop = log.scrollHeight;
    document.title = '(' + arrived + ') #general | Bench chat';
    if (n >= p.messages) {
      clearInterval(timer);
      beacon(p.name + '-end');
      setTimeout(() => phase(list, i + 1), p.pauseAfter * 1000);
    }
  }, p.intervalMs);
}
addEventListener('load', () => {
  // Where the log and the channel list sit in the viewport, for the screen grabs.
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];
  };
  // The engine's own first contentful paint, from the navigation's start, beside the screen's.
  const fcp = performance.getEntriesByName('first-contentful-paint')[0];
  beacon('load', JSON.stringify({ view: [innerWidth, innerHeight], log: box(log),
    scrollers: [box(log), box(document.querySelector('.channels'))], fcpMs: fcp ? fcp.startTime : null }));
  if (config.phases.length) setTimeout(() => phase(config.phases, 0), config.busyDelay * 1000);
});
})();
""")
    return "".join(parts)


CSS = """
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.45 sans-serif; color: #1d1c1d; background: #fff; }
.layout { display: grid; grid-template-columns: 240px 1fr; height: 100vh; }
.channels { background: #3f0e40; color: #e8dde8; padding: 12px; overflow: auto; }
.channels a { display: block; color: inherit; padding: 4px 8px; border-radius: 6px; text-decoration: none; }
.channels a:hover { background: rgba(255,255,255,.1); }
.channel { display: flex; flex-direction: column; min-height: 0; }
.channel header { padding: 10px 16px; border-bottom: 1px solid #ddd; font-weight: bold; }
.workspace-message-log { flex: 1; overflow-y: auto; padding: 8px 0; }
.workspace-message { display: flex; gap: 8px; padding: 6px 16px; }
.workspace-message:hover { background: #f8f8f8; }
.avatar { border-radius: 6px; flex: none; }
.meta time { color: #616061; font-size: 12px; }
.prose-message p { margin: 2px 0; }
.photo { display: block; margin-top: 6px; border-radius: 8px; box-shadow: 0 1px 3px rgba(0,0,0,.2); }
.workspace-composer { border-top: 1px solid #ddd; padding: 12px 16px; }
.rich-input { border: 1px solid #bbb; border-radius: 8px; min-height: 40px; padding: 8px; }
"""


def busy_phases(opts):
    """What the page does after load: a text-only period, then one with photos; or the long day."""
    if opts.long_minutes:
        every = LONG_MESSAGE_EVERY_S
        return [{"name": "long", "messages": int(opts.long_minutes * 60 / every), "intervalMs": every * 1000,
                 "photoEvery": LONG_PHOTO_EVERY, "pauseAfter": 0, "keep": opts.long_keep}]
    if opts.busy_seconds <= 0:
        return []
    return [{"name": "busy-text", "messages": opts.busy_seconds, "intervalMs": 1000, "photoEvery": 0,
             "pauseAfter": PHASE_PAUSE_S},
            {"name": "busy", "messages": opts.busy_seconds, "intervalMs": 1000, "photoEvery": 4, "pauseAfter": 0}]


def make_page(run, phases, messages_json):
    channels = "".join(f'<a href="/app#c{i}">#channel-{i}</a>' for i in range(30))
    config = json.dumps({"run": run, "phases": phases, "busyDelay": BUSY_DELAY_S})
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>#general | Bench chat</title>
<link rel="stylesheet" href="/static/app.css">
<script>window.__BENCH__ = {config};</script>
</head><body>
<main class="layout">
<nav class="channels">{channels}</nav>
<section class="channel"><header>#general</header>
<div class="workspace-message-log"></div>
<div class="workspace-composer"><div class="composer-surface">
<div class="rich-input" contenteditable="true" role="textbox" aria-label="Message #general"></div>
</div></div></section></main>
<script id="messages" type="application/json">{messages_json}</script>
<script src="/static/app.js"></script>
</body></html>""".encode()


class Server:
    """Serves the page and its assets and records the page's beacons for the current run."""

    def __init__(self, port, phases):
        self.phases = phases
        self.run = 0
        self.events = {}
        self.requests = 0
        self.requests_at = {}
        self.bodies = {}
        self.cond = threading.Condition()
        avatars, photos = make_images()
        messages_json = json.dumps(make_messages()).replace("</", "<\\/")
        script = make_script().encode()
        self.script_bytes = len(script)
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def reply(self, status, kind=None, body=b""):
                self.send_response(status)
                if kind:
                    self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store" if kind == "text/html" else "max-age=3600")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                with outer.cond:
                    outer.requests += 1
                path = self.path.split("?", 1)[0]
                if path in ("/", "/app"):
                    with outer.cond:
                        outer.events.setdefault("page-request", time.monotonic())
                    self.reply(200, "text/html", make_page(outer.run, outer.phases, messages_json))
                elif path == "/static/app.js":
                    self.reply(200, "text/javascript", script)
                elif path == "/static/app.css":
                    self.reply(200, "text/css", CSS.encode())
                elif path.startswith("/img/avatar/") and path.endswith(".png"):
                    n = path[len("/img/avatar/"):-4]
                    self.reply(200, "image/png", avatars[int(n) % 48]) if n.isdigit() else self.reply(404)
                elif path.startswith("/img/photo/") and path.endswith(".png"):
                    n = path[len("/img/photo/"):-4]
                    self.reply(200, "image/png", photos[int(n) % 20]) if n.isdigit() else self.reply(404)
                else:
                    self.reply(404)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                path, _, query = self.path.partition("?")
                self.reply(204)
                if path.startswith("/beacon/") and query == "run=%d" % outer.run:
                    name = path[len("/beacon/"):]
                    with outer.cond:
                        outer.events.setdefault(name, time.monotonic())
                        outer.requests_at.setdefault(name, outer.requests)
                        if body:
                            outer.bodies.setdefault(name, body)
                        outer.cond.notify_all()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def next_run(self):
        with self.cond:
            self.run += 1
            self.events = {}
            self.requests = 0
            self.requests_at = {}
            self.bodies = {}

    def wait(self, event, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while event not in self.events:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)
            return self.events[event]


# --- /proc ---------------------------------------------------------------------------

def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return pids


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime
    except (OSError, IndexError, ValueError):
        return None


def busy_ticks(cores=None):
    """Busy ticks of the machine, or of the given CPUs only."""
    total = 0
    with open("/proc/stat") as f:
        for line in f:
            name, _, rest = line.partition(" ")
            if not name.startswith("cpu"):
                break
            if (cores is None and name == "cpu") or (cores is not None and name[3:].isdigit() and int(name[3:]) in cores):
                v = [int(x) for x in rest.split()]
                total += v[0] + v[1] + v[2] + v[5] + v[6] + v[7]  # user nice system irq softirq steal
    return total


def memory_kib(pid, with_uss=False):
    pss = rss = uss = 0
    for p in tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
        except OSError:
            pass
    return (pss, rss, uss) if with_uss else (pss, rss)


def alone_kib(pid):
    """The tree's memory as if nothing outside it mapped the same files: its private pages, plus
    each shared file region's resident pages once (the most any process of the tree has of it).
    PSS splits a library's pages with every program on the machine that maps it, so a WebKit
    program looks smaller beside other WebKit programs, while Chromium shares with nobody."""
    private = 0
    shared = {}
    for p in tree(pid):
        try:
            with open("/proc/%d/smaps" % p) as f:
                key, pages = None, 0
                for line in f:
                    first = line.split(None, 1)[0]
                    if not first.endswith(":"):
                        if key is not None:
                            shared[key] = max(shared.get(key, 0), pages)
                        fields = line.split()
                        inode = fields[4] if len(fields) > 4 else "0"
                        # Anonymous memory is never shared between these exec'd processes.
                        key = (fields[3], inode, fields[2], fields[0]) if inode == "0" else (fields[3], inode, fields[2])
                        pages = 0
                    elif first in ("Private_Clean:", "Private_Dirty:"):
                        private += int(line.split()[1])
                    elif first in ("Shared_Clean:", "Shared_Dirty:"):
                        pages += int(line.split()[1])
                if key is not None:
                    shared[key] = max(shared.get(key, 0), pages)
        except (OSError, ValueError, IndexError):
            pass
    return private + sum(shared.values())


def memory_kinds(pid):
    """PSS in MB of each process of the tree (by name) by kind of mapping: anonymous memory
    (heaps, JIT, decoded images), shared memory (memfd and /dev/shm: buffers passed between the
    engine's processes, the painted picture among them) and mapped files (libraries, caches)."""
    out = {}
    for p in tree(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                name = f.read().strip()
            kinds = out.setdefault(name, {"anon": 0.0, "shared": 0.0, "files": 0.0})
            with open("/proc/%d/smaps" % p) as f:
                kind = "anon"
                for line in f:
                    first = line.split(None, 1)[0]
                    if not first.endswith(":"):
                        fields = line.split(None, 5)
                        path = fields[5].strip() if len(fields) > 5 else ""
                        if path.startswith(("/memfd:", "/dev/shm", "/SYSV")) or "memfd:" in path:
                            kind = "shared"
                        elif path.startswith("/"):
                            kind = "files"
                        else:
                            kind = "anon"
                    elif first == "Pss:":
                        kinds[kind] += int(line.split()[1]) / 1024.0
        except (OSError, ValueError, IndexError):
            continue
    return {name: {k: round(v, 1) for k, v in kinds.items()} for name, kinds in out.items()}


def cpu_by_process(pid):
    """CPU seconds the tree's live processes have used, summed by process name."""
    out = {}
    for p in tree(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                name = f.read().strip()
        except OSError:
            continue
        ticks = cpu_ticks(p)
        if ticks is not None:
            out[name] = round(out.get(name, 0) + ticks / TICK, 2)
    return out


def memory_by_process(pid):
    """PSS in KiB of the tree's processes, summed by process name (web, network, UI, ...)."""
    out = {}
    for p in tree(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                name = f.read().strip()
            with open("/proc/%d/smaps_rollup" % p) as f:
                pss = sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except (OSError, ValueError):
            continue
        out[name] = out.get(name, 0) + pss
    return out


def wakeups(pid):
    """Voluntary context switches of every thread in the tree, by thread: each is a thread that
    slept and was woken. A thread that ends inside a window takes its count with them (a small
    undercount); counting by thread keeps that from ever making a window's figure negative."""
    out = {}
    for p in tree(pid):
        try:
            tasks = os.listdir("/proc/%d/task" % p)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/status" % (p, task)) as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches"):
                            out[int(task)] = int(line.split()[1])
            except (OSError, ValueError):
                pass
    return out


def rendering_path(pid):
    """What the engine really does, seen from outside: a compositor thread and the renderer variable."""
    compositor = dmabuf_off = classic = False
    for p in tree(pid):
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/comm" % (p, task)) as f:
                    compositor |= "Compositor" in f.read()
            with open("/proc/%d/environ" % p, "rb") as f:
                environ = f.read().split(b"\0")
            dmabuf_off |= b"WEBKIT_DISABLE_DMABUF_RENDERER=1" in environ
            classic |= b"GTK_OVERLAY_SCROLLING=0" in environ
        except OSError:
            pass
    return ("compositing" if compositor else "no compositing") + (", DMA-BUF renderer off" if dmabuf_off else "") + (
        ", classic scrollbars" if classic else "")


def find_x_server():
    display = os.environ.get("DISPLAY", "")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"Xvfb" and display.encode() in args:
            return int(entry)
    return None


class Sample:
    """CPU of the variant's tree, of the benchmark's whole session and of the machine at one moment."""

    def __init__(self, root_pid, session_pid, x_pid, cores=None):
        self.t = time.monotonic()
        self.machine = busy_ticks()
        self.cores = busy_ticks(cores) if cores else None
        self.tree = {p: cpu_ticks(p) for p in tree(root_pid)}
        self.session = {p: cpu_ticks(p) for p in tree(session_pid)}
        self.x = cpu_ticks(x_pid) if x_pid else None
        self.wakeups = wakeups(root_pid)


def window(a, b):
    """% of one core used between two samples by the tree, the X server and everyone else.

    With --cores the variant runs alone on its cores and the benchmark's own processes (X, the
    page server, the screen watcher) on the others: "other" is then what else ran on the
    variant's cores, the disturbance that matters, and "other_machine" everyone else anywhere."""
    def delta(before, after):
        return sum(v - (before.get(p) or 0) for p, v in after.items() if v is not None)
    seconds = b.t - a.t
    tree_ticks = delta(a.tree, b.tree)
    session_ticks = delta(a.session, b.session)
    x_ticks = (b.x - a.x) if a.x is not None and b.x is not None else 0
    other_ticks = max(0, (b.machine - a.machine) - session_ticks - x_ticks)
    pct = lambda ticks: 100.0 * ticks / TICK / seconds
    woken = sum(n - a.wakeups.get(tid, 0) for tid, n in b.wakeups.items())
    out = {"cpu": pct(tree_ticks), "x": pct(x_ticks), "other": pct(other_ticks), "wakeups": woken / seconds,
           "other_machine": pct(other_ticks)}
    if a.cores is not None and b.cores is not None:
        out["other"] = pct(max(0, (b.cores - a.cores) - tree_ticks))
    return out


# --- variants ------------------------------------------------------------------------

NO_DMABUF = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
SKIA_CPU = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"}
# The bare engine's variants: hardware-acceleration policy, environment, the shell's scripts.
BARE = {
    "bare": ("default", {}, True),
    "bare-nodmabuf": ("default", NO_DMABUF, True),
    "bare-skiacpu": ("default", SKIA_CPU, True),
    "bare-never": ("never", {}, True),
    "bare-never-nodmabuf": ("never", NO_DMABUF, True),
    "bare-never-noscripts": ("never", {}, False),
    # What the shell chooses where there is no GPU.
    "bare-software": ("never", dict(NO_DMABUF, GTK_OVERLAY_SCROLLING="0"), True),
    "bare-noscripts": ("default", {}, False),
}


# The step's body, as builds have had it: newest first now, in document order before.
EAGER_STEPS = ("""  const lazy = log.querySelectorAll("img[loading='lazy']");
  for (let i = lazy.length - 1; i >= 0; i -= 1) lazy[i].setAttribute('loading', 'eager');""",
               """  for (const img of log.querySelectorAll("img[loading='lazy']")) img.setAttribute('loading', 'eager');""")


def remade_scripts(scripts_dir, prefix, remake):
    """A folder with the bare window's three scripts, each text passed through remake(name, text)."""
    made = tempfile.mkdtemp(prefix=prefix)
    for name in ("globals", "attachments", "integration"):
        with open(os.path.join(scripts_dir, name + ".js"), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(made, name + ".js"), "w", encoding="utf-8") as f:
            f.write(remake(name, text))
    return made


def without_eager_images(scripts_dir):
    """The build's scripts with one step taken out: the integration layer's switch of every lazy
    image in the message log to eager loading. What that step costs is the difference between
    "bare-lazy-images" and "bare-software"."""
    def remake(name, text):
        if name != "integration":
            return text
        step = next((step for step in EAGER_STEPS if text.count(step) == 1), None)
        if step is None:
            sys.exit("integration.js no longer has the eager-image step this variant removes")
        return text.replace(step, "  void log;")
    return remade_scripts(scripts_dir, "brindel-bench-lazy-", remake)


def variants(opts, url, scripts_dir, bare):
    out = []
    for spec in opts.shell:
        # "LABEL=BINARY [NAME=VALUE ...]": the words after the binary set its environment.
        first, *words = spec.split()
        label, _, binary = first.rpartition("=")
        out.append((label or "shell", [os.path.abspath(binary)], dict(w.split("=", 1) for w in words)))
    acceleration, software_env, _ = BARE["bare-software"]
    for spec in opts.bare:
        label, _, args = spec.partition("=")
        # NAME=VALUE words set the environment (NO_AT_BRIDGE=1, say); the rest are options.
        words = args.split()
        env = dict(software_env, **dict(w.split("=", 1) for w in words if "=" in w and not w.startswith("-")))
        options = [w for w in words if "=" not in w or w.startswith("-")]
        out.append((label, [bare, "--url", url, "--acceleration", acceleration, "--scripts", scripts_dir] + options,
                    env))
    for name in BARE:
        if name in opts.variants:
            acceleration, env, with_scripts = BARE[name]
            cmd = [bare, "--url", url, "--acceleration", acceleration]
            if with_scripts:
                cmd += ["--scripts", scripts_dir]
            out.append((name, cmd, env))
    if "bare-lazy-images" in opts.variants:
        lazy_acceleration, lazy_env, _ = BARE["bare-software"]
        out.append(("bare-lazy-images", [bare, "--url", url, "--acceleration", lazy_acceleration,
                                         "--scripts", without_eager_images(scripts_dir)], lazy_env))
    if "chromium" in opts.variants:
        cmd = [CHROMIUM, "--disable-gpu", "--no-first-run", "--no-default-browser-check",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--password-store=basic", "--window-size=%d,%d" % WINDOW, "--window-position=0,0",
               "--user-data-dir=@PROFILE@",
               "--app=" + url]
        if os.geteuid() == 0:
            # As root Chromium runs only unsandboxed; --test-type keeps the bar that warns of it
            # from taking the top of the viewport, so every variant shows the same page area.
            cmd[1:1] = ["--no-sandbox", "--test-type"]
        out.append(("chromium", cmd, {}))
    if opts.cores:
        out = [(label, ["taskset", "-c", opts.cores_text] + cmd, env) for label, cmd, env in out]
    return out


def profile(label, pid, folder, when, seconds):
    """Samples the variant's whole tree over one window and prints where the time went."""
    os.makedirs(folder, exist_ok=True)
    data = os.path.join(folder, "%s-%s.perf.data" % (label, when))
    pids = ",".join(str(p) for p in tree(pid))
    subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "499", "-g", "-p", pids, "-o", data,
                    "--", "sleep", str(seconds)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = subprocess.run(["perf", "report", "-i", data, "--no-children", "--sort", "comm,dso", "--stdio",
                             "-q", "-g", "none", "--percent-limit", "1"],
                            capture_output=True, text=True).stdout
    samples = subprocess.run(["perf", "script", "-i", data, "-F", "tid"], capture_output=True, text=True).stdout
    count = len(samples.split())
    print("\n== %s, %s window: %.1f %% of a core by thread and library (perf data: %s)"
          % (label, when, 100.0 * count / 499 / seconds, data))
    print("\n".join(line for line in report.splitlines() if line.strip()), flush=True)


PROFILE_HZ = 999


def process_roles(pid):
    """Each live process of the tree by what it is: its name, and Chromium's --type."""
    roles = {}
    for p in tree(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                name = f.read().strip()
            with open("/proc/%d/cmdline" % p, "rb") as f:
                # Chromium's children rewrite theirs as one string with spaces.
                args = f.read().decode(errors="replace").replace("\0", " ").split()
        except OSError:
            continue
        kind = next((a.split("=", 1)[1] for a in args if a.startswith("--type=")), None)
        roles[p] = name + (" " + kind if kind else "")
    return roles


def launch_report(label, data, start, result, roles):
    """Where the tree's CPU went from launch to the newest messages on screen, and to load."""
    marks = [("page request", result.get("request_s")), ("newest messages on screen", result.get("newest_s")),
             ("load", result.get("load_s"))]
    for title, until in marks:
        if until is None:
            continue
        span = "%.3f,%.3f" % (start, start + until)
        samples = subprocess.run(["perf", "script", "-i", data, "--time", span, "-F", "pid,comm"],
                                 capture_output=True, text=True).stdout.splitlines()
        by_thread = {}
        for line in samples:
            fields = line.strip().rsplit(None, 1)  # "comm pid", whatever the order asked for
            if len(fields) != 2 or not fields[1].isdigit():
                continue
            key = "%s/%s" % (roles.get(int(fields[1]), "ended"), fields[0])
            by_thread[key] = by_thread.get(key, 0) + 1
        total = sum(by_thread.values()) / PROFILE_HZ
        print("\n== %s: launch -> %s (%.2f s): %.2f CPU s; by process/thread: %s (perf data: %s)" % (
            label, title, until, total,
            ", ".join("%s %.2f" % (k, v / PROFILE_HZ) for k, v in sorted(by_thread.items(), key=lambda kv: -kv[1])
                      if v / PROFILE_HZ >= 0.01), data))
        for sort in ("comm,dso", "comm,dso,sym"):
            report = subprocess.run(["perf", "report", "-i", data, "--time", span, "--no-children", "--sort", sort,
                                     "--stdio", "-q", "-g", "none", "--percent-limit", "1.5"],
                                    capture_output=True, text=True).stdout
            print("\n".join(line for line in report.splitlines() if line.strip()), flush=True)


def stop(proc):
    pids = tree(proc.pid)
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except OSError:
        pass
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        pass
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(os.path.exists("/proc/%d" % p) for p in pids):
        time.sleep(0.1)
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def long_day(label, pid, server, opts, sample, result, windows):
    """A busy chat for --long-minutes: the tree's PSS by process and its CPU, minute by minute."""
    if server.wait("long-start", BUSY_DELAY_S + 15) is None:
        raise RuntimeError("no long-start beacon")
    began = time.monotonic()
    series = []
    previous = sample()
    for minute in range(opts.long_minutes + 1):
        time.sleep(max(0.0, began + 60 * minute - time.monotonic()))
        now = sample()
        by_process = memory_by_process(pid)
        point = {"minute": minute, "pss_mb": sum(by_process.values()) / 1024,
                 "uss_mb": memory_kib(pid, with_uss=True)[2] / 1024, "alone_mb": alone_kib(pid) / 1024,
                 "by_process_mb": {k: round(v / 1024, 1) for k, v in sorted(by_process.items())}}
        if minute:
            w = window(previous, now)
            point["cpu"], point["other"] = w["cpu"], w["other"]
            windows["minute-%d" % minute] = w
        previous = now
        series.append(point)
        print("  %s minute %2d: PSS %.0f MB (USS %.0f, alone %.0f) %s%s" % (
            label, minute, point["pss_mb"], point["uss_mb"], point["alone_mb"],
            " ".join("%s=%.0f" % (k, v) for k, v in point["by_process_mb"].items()),
            "  CPU %.1f%% others %.1f%%" % (point["cpu"], point["other"]) if minute else ""), flush=True)
    result["long_series"] = series
    result.update(levels_off(series))


def levels_off(series):
    """Rise of the tree's PSS after minute 5, and over the last ten minutes (or last third)."""
    pss = [p["pss_mb"] for p in series]
    if len(pss) < 7:
        return {}
    tail = min(10, max(1, (len(pss) - 1) // 3))
    return {"long_rise_after5_mb": pss[-1] - pss[5], "long_rise_tail_mb": pss[-1] - pss[-1 - tail],
            "long_tail_minutes": tail, "long_cpu": statistics.mean(p["cpu"] for p in series[1:])}


class Watcher:
    """bench/screen_watch.py in a process of its own, grabbing the window's rectangle from the X
    server from before the launch until the picture has settled."""

    def __init__(self, opts):
        cmd = ["/usr/bin/python3", os.path.join(ROOT, "bench", "screen_watch.py"),
               "--rect", "0,0,%d,%d" % WINDOW, "--interval-ms", str(opts.grab_ms)]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("the screen watcher did not start")
        self.asked = False

    def settle(self, loaded, page, save):
        """Grab on until load+SETTLE_AFTER_LOAD_S and SETTLE_STABLE_S without a change (at most
        until load+SETTLE_DEADLINE_S), then compare; the answer is read by answer()."""
        self.proc.stdin.write(json.dumps({"not_before": loaded + SETTLE_AFTER_LOAD_S, "stable_s": SETTLE_STABLE_S,
                                          "deadline": loaded + SETTLE_DEADLINE_S, "page": page,
                                          "save": save}) + "\n")
        self.proc.stdin.flush()
        self.asked = True

    def answer(self):
        line = self.proc.stdout.readline() if self.asked else ""
        self.close()
        return json.loads(line) if line else {"error": "no answer from the screen watcher"}

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def seen(result, watcher, start):
    """The watcher's figures as times since launch, into the run's result."""
    answer = watcher.answer()
    if "error" in answer:
        # The run's other figures stand; only what the screen showed is missing.
        result["screen_error"] = answer["error"]
        return
    for key in ("newest_s", "complete_s", "paint_s"):
        if answer.get(key) is not None:
            result[key] = answer[key] - start
    result["bottom_changes"] = [round(t - start, 3) for t in answer["bottom_changes"]]
    result["grabs"] = answer["grabs"]
    result["grab_ms"] = answer["grab_ms"]
    result["viewport"] = answer["viewport"]


def measure(label, cmd, extra_env, server, opts, x_pid, warm):
    home = tempfile.mkdtemp(prefix="brindel-bench-")
    env = dict(os.environ, GDK_DEBUG="no-portals", HOME=home,
               XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
               XDG_CONFIG_HOME=home + "/config", **extra_env)
    cmd = [c.replace("@PROFILE@", home + "/profile") for c in cmd]
    if warm:
        # The day's first start of a client used yesterday: its profile and HTTP cache exist.
        server.next_run()
        primer = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                                  start_new_session=True)
        try:
            server.wait("load", 90)
            time.sleep(2)  # the lazily loaded images reach the cache too
        finally:
            stop(primer)
    server.next_run()
    session = os.getppid()
    launch_profile = opts.profile and opts.profile_at == "launch"
    if launch_profile:
        # The whole tree from its first instruction: perf follows every process the variant
        # starts, on the monotonic clock, so the report can be cut at the moments the screen showed.
        os.makedirs(opts.profile, exist_ok=True)
        data = os.path.join(opts.profile, "%s-launch.perf.data" % label)
        cmd = ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-e", "cpu-clock", "-F", str(PROFILE_HZ), "-g",
               "-o", data, "--"] + cmd
    watcher = Watcher(opts) if opts.grab_ms > 0 and (not opts.profile or launch_profile) else None
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                            start_new_session=True)
    result = {"variant": label}
    sample = lambda: Sample(proc.pid, session, x_pid, opts.cores)
    try:
        launched = sample()
        loaded = server.wait("load", 90)
        if loaded is None:
            raise RuntimeError("no load beacon")
        result["load_s"] = loaded - start
        if watcher:
            with server.cond:
                page = json.loads(server.bodies["load"]) if "load" in server.bodies else None
            save = None
            if opts.shots:
                os.makedirs(opts.shots, exist_ok=True)
                save = os.path.join(opts.shots, "%s-%s" % (label, opts.run_tag))
            watcher.settle(loaded, page, save)
            if page and page.get("fcpMs") is not None:
                # The page's navigation starts a moment before its request reaches the server.
                result["fcp_s"] = server.events["page-request"] - start + page["fcpMs"] / 1000.0
        if opts.launch_only:
            # Start-up alone: nothing else is measured, so many rounds fit in a few minutes.
            at_load = sample()
            w = window(launched, at_load)
            result["cpu_by_process_s"] = cpu_by_process(proc.pid)
            with server.cond:
                result["request_s"] = server.events["page-request"] - start
                result["requests_before_load"] = server.requests_at.get("load", 0)
            result["cpu_launch"] = w["cpu"] * (at_load.t - launched.t) / 100.0
            result["rendering"] = rendering_path(proc.pid)
            result["other"] = {"launch": round(w["other"], 1)}
            if watcher:
                # The pictures settle after load too: what ran beside them then counts as well.
                seen(result, watcher, start)
                result["other"]["settle"] = round(window(at_load, sample())["other"], 1)
            if launch_profile:
                roles = process_roles(proc.pid)
                stop(proc)
                launch_report(label, data, start, result, roles)
            result["other_max"] = max(result["other"].values())
            result["disturbed"] = result["other_max"] > opts.max_other
            result["pss_by_process_mb"] = {}
            return result
        at = lambda s: time.sleep(max(0.0, loaded + s - time.monotonic()))
        at(1)
        if opts.profile and opts.profile_at == "post":
            profile(label, proc.pid, opts.profile, "post", 10)
            return result
        pss, rss, uss = memory_kib(proc.pid, with_uss=True)
        result["pss_mb"], result["rss_mb"], result["uss_mb"] = pss / 1024, rss / 1024, uss / 1024
        result["alone_mb"] = alone_kib(proc.pid) / 1024
        result["pss_by_process_mb"] = {k: round(v / 1024, 1) for k, v in sorted(memory_by_process(proc.pid).items())}
        result["rendering"] = rendering_path(proc.pid)
        s1 = sample()
        at(11)
        s11 = sample()
        # Requests the page made after its load event: images the engine fetched late.
        result["late_requests"] = server.requests - server.requests_at.get("load", 0)
        at(20)
        s20 = sample()
        at(30)
        s30 = sample()
        # Once the late images are in: PSS after load depends on how many arrived by load+1 s.
        pss, _, uss = memory_kib(proc.pid, with_uss=True)
        result["pss_settled_mb"], result["uss_settled_mb"] = pss / 1024, uss / 1024
        result["alone_settled_mb"] = alone_kib(proc.pid) / 1024
        result["pss_settled_kinds_mb"] = memory_kinds(proc.pid)
        windows = {"post": window(s1, s11), "late": window(s20, s30)}
        result["wakeups_idle"] = windows["late"]["wakeups"]
        if opts.long_minutes:
            long_day(label, proc.pid, server, opts, sample, result, windows)
        for name, key in (("busy-text", "text"), ("busy", "busy")) if not opts.long_minutes else ():
            if opts.busy_seconds <= 0:
                break
            pss_before, _ = memory_kib(proc.pid)
            if server.wait(name + "-start", BUSY_DELAY_S + PHASE_PAUSE_S + 15) is None:
                raise RuntimeError("no %s-start beacon" % name)
            if opts.profile and opts.profile_at == key:
                profile(label, proc.pid, opts.profile, key, opts.busy_seconds)
                return result
            b0 = sample()
            if server.wait(name + "-end", opts.busy_seconds + 30) is None:
                raise RuntimeError("no %s-end beacon" % name)
            b1 = sample()
            ended = b1.t
            if opts.profile and opts.profile_at == "after" and key == "busy":
                time.sleep(max(0.0, ended + 1 - time.monotonic()))
                profile(label, proc.pid, opts.profile, "after", 5)
                return result
            time.sleep(max(0.0, ended + 1 - time.monotonic()))
            pss_after, _ = memory_kib(proc.pid)
            a1 = sample()
            time.sleep(max(0.0, ended + 6 - time.monotonic()))
            a6 = sample()
            windows[key] = window(b0, b1)
            windows[key + "-after"] = window(a1, a6)
            result["cpu_" + key] = windows[key]["cpu"]
            result["cpu_%s_after" % key] = windows[key + "-after"]["cpu"]
            result["%s_growth_mb" % key] = (pss_after - pss_before) / 1024
        if watcher:
            seen(result, watcher, start)
        result["cpu_post"] = windows["post"]["cpu"]
        result["cpu_late"] = windows["late"]["cpu"]
        result["x_post"] = windows["post"]["x"]
        result["other_max"] = max(w["other"] for w in windows.values())
        result["other"] = {k: round(w["other"], 1) for k, w in windows.items()}
        result["disturbed"] = result["other_max"] > opts.max_other
    except RuntimeError as e:
        result["error"] = str(e)
    finally:
        if watcher:
            watcher.close()
        stop(proc)
        shutil.rmtree(home, ignore_errors=True)
    return result


COLUMNS = [("load_s", "launch->load s", "%.2f"),
           ("newest_s", "newest messages on screen s", "%.2f"), ("complete_s", "view complete s", "%.2f"),
           ("paint_s", "first paint s", "%.2f"), ("fcp_s", "page's own FCP s", "%.2f"),
           ("request_s", "launch->page GET s", "%.2f"),
           ("requests_before_load", "GETs before load", "%.0f"), ("cpu_launch", "launch CPU s", "%.2f"), ("pss_mb", "PSS MB", "%.0f"), ("rss_mb", "RSS MB", "%.0f"),
           ("uss_mb", "USS MB", "%.0f"), ("alone_mb", "alone MB", "%.0f"),
           ("pss_settled_mb", "PSS settled MB", "%.0f"), ("uss_settled_mb", "USS settled MB", "%.0f"),
           ("alone_settled_mb", "alone settled MB", "%.0f"), ("cpu_post", "CPU 1-11s %", "%.1f"), ("cpu_late", "idle CPU 20-30s %", "%.2f"),
           ("wakeups_idle", "idle wake-ups/s", "%.1f"),
           ("cpu_text", "text busy CPU %", "%.1f"), ("text_growth_mb", "text growth MB", "%+.1f"),
           ("cpu_text_after", "text after CPU %", "%.1f"),
           ("cpu_busy", "photo busy CPU %", "%.1f"), ("busy_growth_mb", "photo growth MB", "%+.1f"),
           ("cpu_busy_after", "photo after CPU %", "%.1f"),
           ("long_cpu", "long-day CPU %", "%.1f"), ("long_rise_after5_mb", "long rise >5min MB", "%+.1f"),
           ("long_rise_tail_mb", "long rise tail MB", "%+.1f"),
           ("x_post", "X 1-11s %", "%.1f"), ("late_requests", "GETs load..11s", "%.0f")]


def summarise(results, names, opts):
    print()
    print("Summary: median [min-max]; %d round(s), busy periods %d s, disturbed = others above %.0f %% of a core"
          % (opts.rounds, opts.busy_seconds, opts.max_other))
    for name in names:
        runs = [r for r in results if r["variant"] == name and "error" not in r]
        failed = sum(1 for r in results if r["variant"] == name and "error" in r)
        clean = [r for r in runs if not r["disturbed"]]
        used = clean or runs
        note = "%d clean of %d" % (len(clean), len(runs) + failed)
        if not clean and runs:
            note += ", all disturbed: figures over disturbed runs"
        paths = sorted(set(r["rendering"] for r in runs))
        print("\n%s  (%s; %s)" % (name, note, " / ".join(paths)))
        if not used:
            continue
        for key, title, fmt in COLUMNS:
            values = [r[key] for r in used if key in r]
            if not values:
                continue
            print("  %-28s %s [%s-%s]" % (title, fmt % statistics.median(values), fmt % min(values), fmt % max(values)))
        for r in used:
            if "long_rise_after5_mb" in r:
                flat = r["long_rise_after5_mb"] <= 30 and r["long_rise_tail_mb"] <= 5
                print("  long day, round %d: PSS %s MB; %s (rise after minute 5 %+.1f MB, last %d min %+.1f MB)" % (
                    r["round"], " ".join("%.0f" % p["pss_mb"] for p in r["long_series"]),
                    "levels off" if flat else "does NOT level off", r["long_rise_after5_mb"],
                    r["long_tail_minutes"], r["long_rise_tail_mb"]))
        others = [r["other_max"] for r in used]
        print("  %-28s %.1f [%.1f-%.1f]  (largest window per run)" % (
            "others CPU %", statistics.median(others), min(others), max(others)))
    targets(results, names)


# Each variant's median against Chromium's with the same kind of start, in the same run.
TARGETS = [("newest_s", "newest messages on screen", 1.0), ("complete_s", "view complete", 1.1),
           ("alone_settled_mb", "memory as if alone, settled", 0.8), ("cpu_text", "text busy CPU", 0.5),
           ("cpu_busy", "photo busy CPU", 0.5), ("wakeups_idle", "idle wake-ups", 0.5),
           ("load_s", "launch->load (no target)", None)]


def median_of(results, name, key):
    runs = [r for r in results if r["variant"] == name and "error" not in r]
    used = [r for r in runs if not r["disturbed"]] or runs
    values = [r[key] for r in used if key in r]
    return statistics.median(values) if values else None


def targets(results, names):
    lines = []
    for name in names:
        base = "chromium" + (" warm" if name.endswith(" warm") else "")
        if name == base or base not in names:
            continue
        for key, title, limit in TARGETS:
            mine, theirs = median_of(results, name, key), median_of(results, base, key)
            if mine is None or not theirs:
                continue
            ratio = mine / theirs
            verdict = "" if limit is None else ("met" if ratio <= limit else "NOT met") + " (<= %.1fx)" % limit
            lines.append("  %-24s %-30s %.2fx  %s" % (name, title, ratio, verdict))
    if lines:
        print("\nAgainst Chromium in this run (medians as above):")
        print("\n".join(lines))


def scripts_for(build, port):
    """The build's three scripts, made for the origin the page is served on.

    The scripts carry the app origin they were built with, and the integration script stays
    out of a page on any other origin: a bare window given a 38927 build's scripts on a
    38917 page would skip the integration's work and look cheaper than any shell."""
    built = os.path.join(build, "generated", "brindel", "scripts")
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        # An empty backend setting means the app origin.
        origins = set(line.split("=", 1)[1].strip() for line in f
                      if line.startswith(("BRINDEL_APP_ORIGIN:", "BRINDEL_BACKEND_ORIGIN:"))) - {""}
    served = "http://127.0.0.1:%d" % port
    if origins == {served}:
        return built
    if len(origins) != 1:
        sys.exit("the build's app and backend origins differ (%s): give a build whose two origins are one"
                 % ", ".join(sorted(origins)))
    (origin,) = origins
    def remake(name, text):
        made_text = text.replace(json.dumps(origin), json.dumps(served)).replace("'%s'" % origin, "'%s'" % served)
        if name != "attachments" and made_text == text:
            sys.exit("%s.js does not name the origin %s where expected: cannot remake it for %s"
                     % (name, origin, served))
        return made_text
    made = remade_scripts(built, "brindel-bench-scripts-", remake)
    print("bare engine: the build's scripts, made for %s instead of %s" % (served, origin), flush=True)
    return made


def inner(opts):
    scripts_dir = scripts_for(opts.build, opts.port)
    bare = os.path.join(opts.build, "bench", "bare-window")
    url = "http://127.0.0.1:%d/app" % opts.port
    server = Server(opts.port, busy_phases(opts))
    x_pid = find_x_server()
    # The pointer off every window: a hovered message would change the picture as the log moves.
    if shutil.which("xdotool"):
        subprocess.run(["xdotool", "mousemove", "1599", "999"], check=False)
    # Each variant once per kind of start, cold and warm side by side in the rotation.
    chosen = [(label + (" warm" if warm else ""), cmd, env, warm)
              for label, cmd, env in variants(opts, url, scripts_dir, bare) for warm in opts.starts]
    names = [v[0] for v in chosen]
    print("page: %d messages, %d KB of script; variants: %s" % (MESSAGES, server.script_bytes // 1024, ", ".join(names)),
          flush=True)
    results = []
    for r in range(opts.rounds):
        order = chosen[r % len(chosen):] + chosen[:r % len(chosen)]
        for label, cmd, extra_env, warm in order:
            opts.run_tag = "r%d" % (r + 1)
            res = measure(label.replace(" ", "-"), cmd, extra_env, server, opts, x_pid, warm)
            res["variant"] = label
            if opts.profile:
                continue
            res["round"] = r + 1
            results.append(res)
            if "error" in res:
                print("round %d %-20s error: %s" % (r + 1, label, res["error"]), flush=True)
                continue
            shown = " ".join("%s %s" % (title, fmt % res[key]) for key, title, fmt in COLUMNS[1:] if key in res)
            if "screen_error" in res:
                shown += " SCREEN: " + res["screen_error"]
            print("round %d %-20s [%s] load %.2fs %s %s others %s%s" % (
                r + 1, label, res["rendering"], res["load_s"], shown,
                ("CPU s by process %s" % res["cpu_by_process_s"]) if opts.launch_only
                else ("PSS by process %s" % res["pss_by_process_mb"]), res["other"],
                " DISTURBED" if res["disturbed"] else ""), flush=True)
    if not opts.profile:
        summarise(results, names, opts)
    if opts.json:
        with open(opts.json, "w") as f:
            json.dump(results, f, indent=1)


def build_bare(build):
    source = os.path.join(ROOT, "bench", "bare_window.cpp")
    binary = os.path.join(build, "bench", "bare-window")
    if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(source):
        return
    os.makedirs(os.path.dirname(binary), exist_ok=True)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1", "gtk+-3.0"],
                           check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["c++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                    source, "-o", binary] + flags, check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--shell", action="append", default=None, metavar="LABEL=BINARY [NAME=VALUE ...]",
                    help="a shell binary to measure, with NAME=VALUE words for its environment (repeatable; \"none\" "
                         "for none); default shell=BUILD/brindel-desktop")
    ap.add_argument("--bare", action="append", default=[], metavar="LABEL=ARGS",
                    help="a bare window on the shell's rendering path with these bare-window options (repeatable)")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "test"),
                    help="a build of the test preset (scripts, port, bare window)")
    ap.add_argument("--port", type=int, default=0, help="the shell's app-origin port (default: from the build)")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--busy-seconds", type=int, default=60)
    ap.add_argument("--max-other", type=float, default=20.0,
                    help="a run is disturbed when other processes used more than this %% of a core in a window")
    ap.add_argument("--variants", default="bare,bare-nodmabuf,bare-never,bare-never-nodmabuf,chromium",
                    help="which of chromium, bare-lazy-images, " + ", ".join(BARE) + " to run")
    ap.add_argument("--json", help="write every run's figures to this file")
    ap.add_argument("--cores", metavar="LIST",
                    help="run every variant under taskset -c LIST (\"0,1\": a two-core machine) and the "
                         "benchmark's own processes (X, the page server, the screen watcher) on the other cores")
    ap.add_argument("--grab-ms", type=float, default=20,
                    help="interval of the screen grabs that time what a user sees (0: no grabs)")
    ap.add_argument("--shots", metavar="DIR",
                    help="keep each run's final pictures of the log's bottom and of the viewport in DIR")
    ap.add_argument("--profile", metavar="DIR",
                    help="instead of measuring, run each variant once under perf over one window "
                         "and keep the recordings in DIR")
    ap.add_argument("--profile-at", choices=["launch", "post", "text", "busy", "after"], default="post",
                    help="the window to profile: launch to the newest messages on screen and to load (with "
                         "--launch-only), load+1..11 s, the text or the photo busy period, or the photo "
                         "period's end+1..6 s")
    ap.add_argument("--launch-only", action="store_true",
                    help="measure launch->load only (and the CPU seconds the tree spent getting there): "
                         "each run ends at its load beacon, so --rounds 10 takes a few minutes")
    ap.add_argument("--warm", action="store_true",
                    help="start each run with the profile and HTTP cache of an earlier start of the same variant "
                         "(--start warm)")
    ap.add_argument("--start", choices=["cold", "warm", "both"], default=None,
                    help="cold: a new profile each run; warm: the profile and HTTP cache of an earlier start of the "
                         "same variant; both: each variant cold and warm, alternating in one run")
    ap.add_argument("--long-keep", type=int, default=MESSAGES,
                    help="in the long day, the page keeps this many newest messages and drops older ones, "
                         "as a chat keeps a window of its history (0: keeps everything)")
    ap.add_argument("--long-minutes", type=int, default=0,
                    help="instead of the two busy periods, a long busy day of this many minutes (a message "
                         "every %d s, a photo with every %dth), sampling each process's PSS every minute"
                         % (LONG_MESSAGE_EVERY_S, LONG_PHOTO_EVERY))
    opts = ap.parse_args()
    opts.build = os.path.abspath(opts.build)
    if opts.profile:
        opts.profile = os.path.abspath(opts.profile)
        opts.rounds = 1
        if opts.profile_at == "launch":
            opts.launch_only = True
    if opts.shell is None:
        opts.shell = ["shell=" + os.path.join(opts.build, "brindel-desktop")]
    elif opts.shell == ["none"]:
        opts.shell = []
    opts.variants = set(v.strip() for v in opts.variants.split(",") if v.strip())
    start = opts.start or ("warm" if opts.warm else "cold")
    opts.starts = {"cold": [False], "warm": [True], "both": [False, True]}[start]
    opts.cores_text = opts.cores
    if opts.cores:
        opts.cores = set(int(c) for c in opts.cores.split(","))
        rest = set(os.sched_getaffinity(0)) - opts.cores
        inside = os.environ.get("BRINDEL_SIDE_BY_SIDE_INNER") == "1"  # already moved off those cores
        if not inside and (not rest or not opts.cores <= set(os.sched_getaffinity(0))):
            sys.exit("--cores %s leaves no core for the benchmark's own processes, or names one not available"
                     % opts.cores_text)
        opts.rest_cores = rest
    if opts.shots:
        opts.shots = os.path.abspath(opts.shots)
    if not opts.port:
        with open(os.path.join(opts.build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("BRINDEL_APP_ORIGIN:"):
                    opts.port = int(line.rsplit(":", 1)[1])
    if "chromium" in opts.variants and not os.path.exists(CHROMIUM):
        sys.exit("%s is missing: tools/bootstrap.sh bench installs it (or leave chromium out of --variants)" % CHROMIUM)
    if os.environ.get("BRINDEL_SIDE_BY_SIDE_INNER") == "1":
        inner(opts)
        return
    build_bare(opts.build)
    if opts.cores:
        # X, the bus, the page server and the screen watcher stay off the variants' cores.
        os.sched_setaffinity(0, opts.rest_cores)
    args = [a for a in sys.argv[1:]]
    env = dict(os.environ, BRINDEL_SIDE_BY_SIDE_INNER="1")
    # Loopback only, so the page's port can never meet another program's and nothing leaves
    # the machine; a display and a bus of its own, so the window manager-less X server does
    # the same work for every variant.
    cmd = ["unshare", "--net", "--", "/bin/sh", "-c",
           'ip link set lo up && exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$@"',
           "sh", "/usr/bin/python3", os.path.abspath(__file__)] + args
    sys.exit(subprocess.run(cmd, env=env).returncode)


if __name__ == "__main__":
    main()
