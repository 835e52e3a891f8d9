#include "platform/linux/user_input.hpp"

#include "core/guard.hpp"
#include "platform/linux/key_press.hpp"

namespace brindel::gtk {

UserInput::UserInput(WindowParts& parts) : parts_(parts) {
  connections_.connect(parts_.window, "key-press-event", G_CALLBACK(on_key), this);
  connections_.connect(parts_.web_view, "button-press-event", G_CALLBACK(on_button), this);
  connections_.connect(parts_.web_view, "touch-event", G_CALLBACK(on_touch), this);
  connections_.connect(parts_.web_view, "drag-drop", G_CALLBACK(on_drop), this);
}

void UserInput::listen(std::function<void(const Press&)> listener) { listeners_.push_back(std::move(listener)); }

void UserInput::chose_from_menu() noexcept { heard({Press::Kind::MenuItem, false}); }

void UserInput::heard(const Press& press) noexcept {
  guarded([&] {
    if (parts_.services.on_user_input) parts_.services.on_user_input();
  });
  for (const auto& listener : listeners_) {
    guarded([&] { listener(press); });
  }
}

gboolean UserInput::on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<UserInput*>(data);
  const bool reaches_page = guarded(false, [&] {
    // A key of the shell's own dialogs comes here only when such a dialog hands on one of
    // the shell's keys; the window's own keys arrive on its own GDK window.
    return event->window == gtk_widget_get_window(widget) && !event->is_modifier &&
           event->keyval != GDK_KEY_Escape && !shell_command(event);
  });
  self->heard({Press::Kind::Key, reaches_page});
  return FALSE;
}

gboolean UserInput::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  // The second press of a double click was heard already.
  if (event->type == GDK_BUTTON_PRESS) static_cast<UserInput*>(data)->heard({Press::Kind::Button, true});
  return FALSE;
}

gboolean UserInput::on_touch(GtkWidget*, GdkEvent* event, gpointer data) {
  if (event->type == GDK_TOUCH_BEGIN) static_cast<UserInput*>(data)->heard({Press::Kind::Touch, true});
  return FALSE;
}

gboolean UserInput::on_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
  // The release of the button that ends a drag from another window reaches only this.
  static_cast<UserInput*>(data)->heard({Press::Kind::Drop, true});
  return FALSE;
}

}  // namespace brindel::gtk
