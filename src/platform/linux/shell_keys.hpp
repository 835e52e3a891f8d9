#pragma once
// The shell's own keys and buttons (core/shell_keys.hpp says which): quit and close, reload
// (through the page's recovery, which restarts a page that does not answer), full screen,
// zoom, and back, forward and home from the keyboard and the mouse's thumb buttons, so that
// the chat is always one key away whatever page took its place. They are taken even from
// text fields, as browsers do; every other key reaches the page.
#include "core/shell_keys.hpp"
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/page_recovery.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class ShellKeys final : public WindowFeature {
 public:
  ShellKeys(WindowParts& parts, PageRecovery& recovery);

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean on_button(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
  // True when the command did something; otherwise the key goes on to the page.
  bool run(keys::Command command);
  bool shows_app_page() const;

  WindowParts& parts_;
  PageRecovery& recovery_;
  bool fullscreen_ = false;
  Connections connections_;
};

}  // namespace brindel::gtk
