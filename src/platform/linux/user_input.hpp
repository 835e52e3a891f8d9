#pragma once
// The user's presses in the window: every key, mouse button and touch, a drop on the page
// and a choice from its context menu, heard before anything acts on it. Each lets the page open the browser once more (the session's
// `on_user_input`, see core/launch_guard.hpp), and features that allow the page something
// only at the user's request (the print dialog) listen here.
#include <functional>
#include <vector>

#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

struct Press {
  enum class Kind { Key, Button, Touch, Drop, MenuItem } kind = Kind::Key;
  // A click or a drop in the page, or a key that reaches it: not a modifier alone, not
  // Escape (no request of the user's, as in browsers), not one of the shell's own keys, not
  // a key typed into the shell's own dialogs, not a choice from the shell's context menu.
  bool reaches_page = false;
};

class UserInput final : public WindowFeature {
 public:
  // First of the window's key handlers: the listeners hear every press, even of a key the
  // shell takes for itself.
  explicit UserInput(WindowParts& parts);

  // `listener` hears every press from now on, for as long as this feature lives.
  void listen(std::function<void(const Press&)> listener);

  // The user chose an item of the context menu: a press in a popup of the toolkit's own,
  // which the window does not see.
  void chose_from_menu() noexcept;

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean on_button(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_touch(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  void heard(const Press& press) noexcept;

  WindowParts& parts_;
  std::vector<std::function<void(const Press&)>> listeners_;
  Connections connections_;
};

}  // namespace brindel::gtk
