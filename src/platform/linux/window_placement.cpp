#include "platform/linux/window_placement.hpp"

#include <gdk/gdkx.h>

#include <cstddef>
#include <optional>

#include "core/guard.hpp"

namespace brindel::gtk {
namespace {

using namespace window_placement;

Screens screens_of(GdkDisplay* display) {
  Screens screens;
  if (!display) return screens;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    if (monitor == primary) screens.primary = screens.work_areas.size();
    screens.work_areas.push_back({area.x, area.y, area.width, area.height});
  }
  return screens;
}

// States in which the window's size and place are not its own.
constexpr int kBorrowedStates = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_TILED |
                                GDK_WINDOW_STATE_WITHDRAWN;

// Whether the window manager says now, at the server, that the window is maximised, full
// screen or minimised: its word as of this moment (_NET_WM_STATE), which may be ahead of
// the events handled so far.
bool borrowed_at_server(GdkWindow* window) {
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  // Room for far more states than a window manager sets.
  constexpr gulong kBytes = 64 * sizeof(guint32);
  if (!gdk_property_get(window, gdk_atom_intern_static_string("_NET_WM_STATE"), GDK_SELECTION_TYPE_ATOM, 0, kBytes,
                        FALSE, &type, &format, &length, &data)) {
    return false;
  }
  g_autofree guchar* owned = data;
  if (type != GDK_SELECTION_TYPE_ATOM || format != 32 || !owned || length <= 0) return false;
  // GDK hands atoms over as GdkAtoms.
  const auto* atoms = reinterpret_cast<const GdkAtom*>(owned);
  const auto count = static_cast<std::size_t>(length) / sizeof(GdkAtom);
  const GdkAtom vertical = gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT");
  const GdkAtom horizontal = gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ");
  const GdkAtom fullscreen = gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN");
  const GdkAtom hidden = gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN");
  bool maximized_vertically = false;
  bool maximized_horizontally = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (atoms[i] == fullscreen || atoms[i] == hidden) return true;
    maximized_vertically = maximized_vertically || atoms[i] == vertical;
    maximized_horizontally = maximized_horizontally || atoms[i] == horizontal;
  }
  return maximized_vertically && maximized_horizontally;
}

}  // namespace

WindowPlacement::WindowPlacement(WindowParts& parts) : parts_(parts) {
  GtkWindow* window = parts_.window;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  positions_ = display && GDK_IS_X11_DISPLAY(display);
  Saved saved;
  if (parts_.services.state) {
    if (const auto entry = parts_.services.state->entry(kEntry)) saved = read_saved(*entry);
  }
  if (!positions_) {
    saved.position.reset();
    saved.frame.reset();
  }
  const WindowEntry& entry = parts_.spec->entry;
  const Placement placement =
      place({entry.width, entry.height}, {entry.min_width, entry.min_height}, saved, screens_of(display));

  gtk_window_set_default_size(window, placement.size.width, placement.size.height);
  GdkGeometry geometry{};
  geometry.min_width = placement.minimum.width;
  geometry.min_height = placement.minimum.height;
  int hints = GDK_HINT_MIN_SIZE;
  if (entry.max_width && entry.max_height) {
    geometry.max_width = *entry.max_width;
    geometry.max_height = *entry.max_height;
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  if (placement.position) gtk_window_move(window, placement.position->x, placement.position->y);
  if (placement.maximized) gtk_window_maximize(window);

  kept_.size = placement.size;
  kept_.position = placement.position;
  kept_.frame = saved.frame;
  kept_.maximized = placement.maximized;
  // Until the window manager has maximised it, the window's size is not its own either.
  awaiting_maximized_ = placement.maximized;
  connections_.connect(window, "configure-event", G_CALLBACK(on_configure), this);
  connections_.connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
}

gboolean WindowPlacement::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<WindowPlacement*>(data);
  guarded([self, event] {
    self->measure(Size{event->width, event->height});
    self->keep();
  });
  return FALSE;
}

gboolean WindowPlacement::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<WindowPlacement*>(data);
  guarded([&] {
    self->state_ = event->new_window_state;
    if ((self->state_ & GDK_WINDOW_STATE_WITHDRAWN) != 0) return;  // not shown yet, or any more
    // The first state of the shown window says whether the window manager maximised it.
    self->awaiting_maximized_ = false;
    // Full screen and minimised are passing states: the maximised state is the one the
    // window goes back to from them.
    if ((self->state_ & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) == 0) {
      self->kept_.maximized = (self->state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    }
    self->measure();
    self->keep();
  });
  return FALSE;
}

void WindowPlacement::measure(std::optional<Size> event_size) {
  if (awaiting_maximized_ || (state_ & kBorrowedStates) != 0) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(parts_.window));
  if (!gdk_window || !gtk_widget_get_mapped(GTK_WIDGET(parts_.window))) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(parts_.window, &width, &height);
  if (!positions_) {
    if (width > 0 && height > 0) kept_.size = Size{width, height};
    return;
  }
  // The frame's corner in the screen, and the frame around the content, as the window
  // manager drew it. These are asked of the server, which answers as things stand now: a
  // shell that handles its events late (a busy machine) may hear of a move only after the
  // window manager has maximised the window, and would then take the maximised place for
  // its own. So the window manager's state is asked after them, and the window's size
  // with them: a window the window manager calls maximised (or full screen, or minimised)
  // now, or whose size is no longer the one the event being handled gave (a later event
  // brings the new one), has no place of its own to be read, and what was kept stands.
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk_window, &outer);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  int inner_x = 0;
  int inner_y = 0;
  int inner_width = 0;
  int inner_height = 0;
  gdk_window_get_geometry(gdk_window, &inner_x, &inner_y, &inner_width, &inner_height);
  if (event_size && (inner_width != event_size->width || inner_height != event_size->height)) return;
  if (borrowed_at_server(gdk_window)) return;
  if (width > 0 && height > 0) kept_.size = Size{width, height};
  kept_.position = Point{outer.x, outer.y};
  const Frame frame{x - outer.x, outer.x + outer.width - (x + inner_width), y - outer.y,
                    outer.y + outer.height - (y + inner_height)};
  const auto sane = [](int side) { return side >= 0 && side <= kMaxFrameSide; };
  if (sane(frame.left) && sane(frame.right) && sane(frame.top) && sane(frame.bottom)) kept_.frame = frame;
}

void WindowPlacement::keep() {
  if (parts_.services.state) parts_.services.state->put(kEntry, write_saved(kept_));
}

}  // namespace brindel::gtk
