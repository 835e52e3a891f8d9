#!/usr/bin/python3
"""A window with one drag source that offers an address as a browser's address bar does
(text/uri-list, text/plain): the far end of a drop onto the shell. Prints "ready" once it
shows.
    drag_source.py URL"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

URI_LIST, TEXT = 0, 1


def main():
    uri = sys.argv[1]
    window = Gtk.Window(title="drag-source")
    window.move(0, 0)
    box = Gtk.EventBox()
    label = Gtk.Label(label="drag me")
    label.set_size_request(200, 100)
    box.add(label)
    window.add(box)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                        [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST), Gtk.TargetEntry.new("text/plain", 0, TEXT)],
                        Gdk.DragAction.COPY | Gdk.DragAction.LINK)

    def data_get(_widget, _context, selection, info, _time):
        if info == URI_LIST:
            selection.set_uris([uri])
        else:
            selection.set_text(uri, -1)

    box.connect("drag-data-get", data_get)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    print("ready", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
