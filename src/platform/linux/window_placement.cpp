#include "platform/linux/window_placement.hpp"

#include <gdk/gdkx.h>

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

gboolean WindowPlacement::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<WindowPlacement*>(data);
  guarded([self] {
    self->measure();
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

void WindowPlacement::measure() {
  if (awaiting_maximized_ || (state_ & kBorrowedStates) != 0) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(parts_.window));
  if (!gdk_window || !gtk_widget_get_mapped(GTK_WIDGET(parts_.window))) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(parts_.window, &width, &height);
  if (width > 0 && height > 0) kept_.size = Size{width, height};
  if (!positions_) return;
  // The frame's corner in the screen, and the frame around the content, as the window
  // manager drew it.
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk_window, &outer);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  const int inner_width = gdk_window_get_width(gdk_window);
  const int inner_height = gdk_window_get_height(gdk_window);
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
