// The user's presses in the window: each one lets the page open the browser once more (see
// core/launch_guard.hpp), and some move through the window's history, so that the chat is
// always one key away whatever page took its place.
#include "core/guard.hpp"
#include "core/url/url.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

// The mouse's thumb buttons, as X11 and Wayland number them in GTK 3.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

}  // namespace

void GtkMainWindow::set_user_input_listener(std::function<void()> listener) {
  user_input_listener_ = std::move(listener);
}

// Before every other handler of the window's keys: the listener hears every press, even
// of a key the shell takes for itself.
void GtkMainWindow::connect_input_handlers() {
  connect(window_, "key-press-event", G_CALLBACK(on_input_key));
  connect(web_view_, "button-press-event", G_CALLBACK(on_input_button));
  connect(web_view_, "touch-event", G_CALLBACK(on_input_touch));
}

void GtkMainWindow::heard_user_input() noexcept {
  guarded([&] {
    if (user_input_listener_) user_input_listener_();
  });
}

gboolean GtkMainWindow::on_input_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  self->heard_user_input();
  return guarded(false, [&] { return self->history_from_key(event); }) ? TRUE : FALSE;
}

gboolean GtkMainWindow::on_input_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;  // the second press of a double click was heard already
  self->heard_user_input();
  if (!self->web_view_) return FALSE;
  if (event->button == kBackButton && webkit_web_view_can_go_back(self->web_view_)) {
    webkit_web_view_go_back(self->web_view_);
    return TRUE;
  }
  if (event->button == kForwardButton && webkit_web_view_can_go_forward(self->web_view_)) {
    webkit_web_view_go_forward(self->web_view_);
    return TRUE;
  }
  return FALSE;
}

gboolean GtkMainWindow::on_input_touch(GtkWidget*, GdkEvent* event, gpointer data) {
  if (event->type == GDK_TOUCH_BEGIN) static_cast<GtkMainWindow*>(data)->heard_user_input();
  return FALSE;
}

// Alt+Left and Alt+Right (and the keyboard's Back and Forward keys) go back and forward as
// in a browser; Alt+Home brings the app page back while the window shows a page of another
// origin. Each key reaches the page as usual when it has nothing to do here.
bool GtkMainWindow::history_from_key(const GdkEventKey* event) {
  if (!web_view_) return false;
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = event->keyval;
  const bool alt = mods == GDK_MOD1_MASK;
  if (((alt && (key == GDK_KEY_Left || key == GDK_KEY_KP_Left)) || (mods == 0 && key == GDK_KEY_Back)) &&
      webkit_web_view_can_go_back(web_view_)) {
    webkit_web_view_go_back(web_view_);
    return true;
  }
  if (((alt && (key == GDK_KEY_Right || key == GDK_KEY_KP_Right)) || (mods == 0 && key == GDK_KEY_Forward)) &&
      webkit_web_view_can_go_forward(web_view_)) {
    webkit_web_view_go_forward(web_view_);
    return true;
  }
  if (alt && (key == GDK_KEY_Home || key == GDK_KEY_KP_Home) && !shows_app_page()) {
    webkit_web_view_load_uri(web_view_, spec_.start_url.c_str());
    return true;
  }
  return false;
}

bool GtkMainWindow::shows_app_page() const {
  const gchar* shown = web_view_ ? webkit_web_view_get_uri(web_view_) : nullptr;
  const auto current = url::parse(shown ? shown : "");
  const auto start = url::parse(spec_.start_url);
  return current && start && current->origin() == start->origin();
}

}  // namespace brindel::gtk
