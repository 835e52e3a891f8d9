/*
 * Turns key presses and thumb buttons into commands and carries them out on the window, the web
 * view or the page's recovery. Both input handlers go through run(), whose result becomes the
 * signal's return value: true stops the event there, false lets GTK pass it on to the page.
 * Full-screen state comes in separately, from window-state events, and decides which way the
 * toggle goes.
 */
#include "platform/linux/shell_keys.hpp"

#include "core/guard.hpp"
#include "core/url/url.hpp"
#include "core/zoom.hpp"
#include "platform/linux/key_press.hpp"

namespace brindel::gtk {
namespace {

// The mouse's thumb buttons, as X11 and Wayland number them in GTK 3.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

}  // namespace

ShellKeys::ShellKeys(WindowParts& parts, PageRecovery& recovery) : parts_(parts), recovery_(recovery) {
  // The window's handler runs before GTK's default one hands the key to the focused widget, which
  // is how a command wins over a text field in the page.
  connections_.connect(parts_.window, "key-press-event", G_CALLBACK(on_key), this);
  connections_.connect(parts_.window, "window-state-event", G_CALLBACK(on_window_state), this);
  connections_.connect(parts_.web_view, "button-press-event", G_CALLBACK(on_button), this);
}

gboolean ShellKeys::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<ShellKeys*>(data);
  return guarded(false, [&] {
    const auto command = shell_command(event);
    return command && self->run(*command);
  }) ? TRUE : FALSE;
}

gboolean ShellKeys::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  // For a double click GTK sends a GDK_2BUTTON_PRESS on top of the two ordinary presses. Without
  // this check, two quick clicks on the back button would go back three steps.
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  auto* self = static_cast<ShellKeys*>(data);
  return guarded(false, [&] {
    if (event->button == kBackButton) return self->run(keys::Command::Back);
    if (event->button == kForwardButton) return self->run(keys::Command::Forward);
    return false;
  }) ? TRUE : FALSE;
}

gboolean ShellKeys::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Taken from the event rather than noted when the toggle runs, so full screen entered or left
  // through the window manager is followed too. FALSE leaves the event to other handlers.
  static_cast<ShellKeys*>(data)->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

bool ShellKeys::run(keys::Command command) {
  WebKitWebView* view = parts_.web_view;
  switch (command) {
    case keys::Command::Quit:
      if (parts_.app) {
        g_application_quit(G_APPLICATION(parts_.app));
      } else {
        // Without an application object there is nothing to quit, so closing the window stands in
        // for it.
        gtk_window_close(parts_.window);
      }
      return true;
    case keys::Command::CloseWindow:
      gtk_window_close(parts_.window);
      return true;
    case keys::Command::Reload:
    case keys::Command::ReloadBypassingCache:
      recovery_.reload(command == keys::Command::ReloadBypassingCache);
      return true;
    case keys::Command::ToggleFullScreen:
      if (fullscreen_) {
        gtk_window_unfullscreen(parts_.window);
      } else {
        gtk_window_fullscreen(parts_.window);
      }
      return true;
    case keys::Command::ZoomIn:
    case keys::Command::ZoomOut:
    case keys::Command::ZoomReset: {
      const zoom::Step step = command == keys::Command::ZoomIn    ? zoom::Step::In
                              : command == keys::Command::ZoomOut ? zoom::Step::Out
                                                                  : zoom::Step::Reset;
      // The step starts from the view's present level; no zoom level is kept here that could drift
      // from it.
      webkit_web_view_set_zoom_level(view, zoom::next_level(webkit_web_view_get_zoom_level(view), step));
      return true;
    }
    case keys::Command::Back:
      // With no page to go back to, the event is not consumed and the page may use it itself.
      if (!webkit_web_view_can_go_back(view)) return false;
      webkit_web_view_go_back(view);
      return true;
    case keys::Command::Forward:
      if (!webkit_web_view_can_go_forward(view)) return false;
      webkit_web_view_go_forward(view);
      return true;
    case keys::Command::Home:
      // A page of the app other than the start page counts as home already, so Home there does not
      // reload it and the key reaches the page.
      if (shows_app_page()) return false;
      webkit_web_view_load_uri(view, parts_.spec->start_url.c_str());
      return true;
  }
  return false;
}

bool ShellKeys::shows_app_page() const {
  const gchar* shown = webkit_web_view_get_uri(parts_.web_view);
  // The view's address is null until something has been loaded, and is replaced before parsing. If
  // either address does not parse, the answer is false and Home loads the start page.
  const auto current = url::parse(shown ? shown : "");
  const auto start = url::parse(parts_.spec->start_url);
  return current && start && current->origin() == start->origin();
}

}  // namespace brindel::gtk
