#pragma once
// Where the window opens and what it keeps of its place: the first window fits the work
// area of the monitor it opens on (core/window_placement.hpp), and the size, the position
// (where the display server tells it: X11, not Wayland) and the maximised state of the last
// run come back, brought onto the screens present now. Kept in the state file's "window"
// entry as they change; the store writes it once changes settle and at quit.
#include <optional>

#include "core/window_placement.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class WindowPlacement final : public WindowFeature {
 public:
  // Before the window is shown: sets its first size, minimum size, position and state.
  explicit WindowPlacement(WindowParts& parts);

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
  // The window's size and place as it is shown now, when that is its own (not maximised,
  // full screen, tiled or minimised); `event_size`, the size the configure event being
  // handled gave.
  void measure(std::optional<window_placement::Size> event_size = std::nullopt);
  void keep();

  WindowParts& parts_;
  // Whether the display server tells where windows are.
  bool positions_ = false;
  GdkWindowState state_ = static_cast<GdkWindowState>(0);
  bool awaiting_maximized_ = false;
  // The window's own size and place, and whether it is maximised.
  window_placement::Saved kept_;
  Connections connections_;
};

}  // namespace brindel::gtk
