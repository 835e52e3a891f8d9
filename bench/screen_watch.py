#!/usr/bin/python3
"""What a user sees of a starting window, from outside its processes: grabs of the X screen.

    screen_watch.py --rect X,Y,W,H [--interval-ms 20]

Started by bench/side_by_side.py before it launches a variant, in a process of its own (so the
grabs never take the variant's cores or its server's time; pin it with taskset). It grabs the
rectangle from the X server every interval and keeps each picture that differs from the one
before, with the time it was first seen (CLOCK_MONOTONIC, the clock of the launching process).
It prints "ready" once grabbing, then reads one JSON line on stdin:

  {"not_before": T, "stable_s": S, "deadline": D,
   "page": {"view": [w, h], "log": [left, top, width, height], "scrollers": [[l, t, w, h], ...]},
   "save": FOLDER or null}

and grabs on until time T has passed and the picture has not changed for S seconds, or until D.
"page" is the page's own geometry in CSS pixels (its viewport, the log's box and the boxes of its
scrolling areas, whose scrollbar strips are left out); where the viewport sits on the screen is found in the final
picture by the sidebar's colour. It then answers with one JSON line:

  newest_s   the first grab after which the bottom of the log (its newest messages, the bottom
             300 px without the scrollbar strip) stays as in the final picture
  complete_s the first grab after which the whole viewport stays as in the final picture (the
             scrollbar strips left out: an overlay scrollbar fading away is no content)
  paint_s    the first grab showing anything of the page's own colours in the viewport
  bottom_changes, view_changes   the times each of the two areas changed
  grabs, grab_ms (median duration of one grab), interval_ms, frames (pictures kept)

Times are those of the grab that first showed the state, so every figure is late by less than
one interval and one grab for every variant alike. With "save" the final pictures of the two
areas are written there as PNG files, to check that every variant showed the same content.
"""
import argparse
import json
import select
import statistics
import sys
import time
import zlib

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf, GLib  # noqa: E402

SIDEBAR = (0x3F, 0x0E, 0x40)  # the chat page's channel list, at the viewport's left edge
BOTTOM_CSS_PX = 300  # the bottom of the log compared for "newest messages on screen"
SCROLLBAR_CSS_PX = 16  # the strip at a scrolling area's right edge that its scrollbar may take


class Frame:
    def __init__(self, t, pixels, rowstride, channels):
        self.t = t
        self.pixels = pixels
        self.rowstride = rowstride
        self.channels = channels

    def area(self, x, y, w, h):
        """The bytes of one rectangle, row by row."""
        c, rs = self.channels, self.rowstride
        return b"".join(self.pixels[(y + row) * rs + x * c:(y + row) * rs + (x + w) * c] for row in range(h))

    def pixel(self, x, y):
        i = y * self.rowstride + x * self.channels
        return tuple(self.pixels[i:i + 3])


def near(a, b, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def find_viewport(frame, width, height, view_w, view_h):
    """Top-left of the viewport in the grabbed rectangle: the first row and column of the sidebar."""
    for y in range(0, height):
        for x in range(0, min(width, 64)):
            if near(frame.pixel(x, y), SIDEBAR):
                # The sidebar starts at the viewport's left edge and spans its height.
                if y + view_h <= height and x + view_w <= width:
                    return x, y
                return None
    return None


def save_png(frame, area, path):
    x, y, w, h = area
    data = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(frame.area(x, y, w, h)), GdkPixbuf.Colorspace.RGB,
                                           frame.channels == 4, 8, w, h, w * frame.channels)
    data.savev(path, "png", [], [])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rect", required=True)
    ap.add_argument("--interval-ms", type=float, default=20)
    ap.add_argument("--max-s", type=float, default=180, help="stop grabbing after this long whatever happens")
    opts = ap.parse_args()
    rx, ry, rw, rh = (int(v) for v in opts.rect.split(","))
    root = Gdk.get_default_root_window()
    interval = opts.interval_ms / 1000.0

    frames, durations = [], []
    last_crc = None
    command = None
    started = time.monotonic()
    deadline = started + opts.max_s
    ready = False
    k = 0
    while True:
        t = time.monotonic()
        pb = Gdk.pixbuf_get_from_window(root, rx, ry, rw, rh)
        took = time.monotonic() - t
        durations.append(took)
        pixels = pb.get_pixels() if pb else b""
        crc = zlib.crc32(pixels)
        if crc != last_crc:
            frames.append(Frame(t, pixels, pb.get_rowstride(), pb.get_n_channels()))
            last_crc = crc
        if not ready:
            print("ready", flush=True)
            ready = True
        if command is None and select.select([sys.stdin], [], [], 0)[0]:
            line = sys.stdin.readline()
            if not line:
                return
            command = json.loads(line)
            deadline = min(deadline, command["deadline"])
        if command is not None:
            now = time.monotonic()
            if now >= deadline or (now >= command["not_before"] and now - frames[-1].t >= command["stable_s"]):
                break
        elif t >= deadline:
            break
        k += 1
        # Fixed ticks from the start: a slow grab never shifts the ones after it.
        time.sleep(max(0.0, started + k * interval - time.monotonic()))
    while command is None:
        line = sys.stdin.readline()
        if not line:
            return
        command = json.loads(line)

    answer = {"grabs": len(durations), "grab_ms": 1000 * statistics.median(durations),
              "grab_ms_max": 1000 * max(durations), "interval_ms": opts.interval_ms, "frames": len(frames),
              "grabbed_s": time.monotonic() - started}
    page = command.get("page")
    final = frames[-1]
    origin = find_viewport(final, rw, rh, *page["view"]) if page else None
    if origin is None:
        answer["error"] = "the page's sidebar is not in the grabbed rectangle"
        if command.get("save"):
            save_png(final, (0, 0, rw, rh), command["save"] + "-grabbed.png")
            answer["error"] += " (kept: %s-grabbed.png)" % command["save"]
        print(json.dumps(answer), flush=True)
        return
    ox, oy = origin
    vw, vh = page["view"]
    lx, ly, lw, lh = page["log"]
    # The log's bottom without its scrollbar strip: the newest messages.
    bottom_h = min(BOTTOM_CSS_PX, lh)
    bottom = (ox + lx, oy + ly + lh - bottom_h, lw - SCROLLBAR_CSS_PX, bottom_h)
    # The viewport without the scrollbar strips of its scrolling areas: an overlay scrollbar
    # that fades out after the log was scrolled to its bottom is no content arriving.
    strips = [(x + w - SCROLLBAR_CSS_PX, y, SCROLLBAR_CSS_PX, h) for x, y, w, h in page["scrollers"]]

    def covered(x, y):
        return any(sx <= x < sx + sw and sy <= y < sy + sh for sx, sy, sw, sh in strips)

    def view_bytes(frame):
        # Row by row, the runs of each row outside the strips.
        out = []
        edges = sorted(set([0, vw] + [min(vw, max(0, e)) for sx, _, sw, _ in strips for e in (sx, sx + sw)]))
        for y in range(vh):
            for a, b in zip(edges, edges[1:]):
                if b > a and not covered(a, y):
                    out.append(frame.area(ox + a, oy + y, b - a, 1))
        return b"".join(out)

    readers = {"bottom": lambda frame: frame.area(*bottom), "view": view_bytes}
    for name, key in (("bottom", "newest_s"), ("view", "complete_s")):
        read = readers[name]
        pictures = [read(frame) for frame in frames]
        first = len(frames) - 1
        while first > 0 and pictures[first - 1] == pictures[-1]:
            first -= 1
        answer[key] = frames[first].t
        # When the area changed at all: shows whether it arrived at once or moved on the way.
        answer[name + "_changes"] = [frames[i].t for i in range(1, len(frames)) if pictures[i] != pictures[i - 1]]
    # First paint: the first picture where the sidebar's colour appears at the viewport's corner.
    answer["paint_s"] = next((f.t for f in frames if near(f.pixel(ox + 2, oy + 2), SIDEBAR)), None)
    answer["viewport"] = [ox, oy, vw, vh]
    if command.get("save"):
        save_png(final, bottom, command["save"] + "-bottom.png")
        save_png(final, (ox, oy, vw, vh), command["save"] + "-view.png")
    print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
