#pragma once
// A page that closes itself closes the window, as Ctrl+W does. The engine lets a script
// close a window whose history holds a single page (browsers do the same for such a tab),
// and it tears the page down before the shell hears of it: its storage is gone and its
// requests fail. A page left in that state would be a broken chat, so the shell finishes
// what the page began. The page's own window.close() and that of frames of its origin are
// refused before they reach the engine (scripts/close.js), as a browser refuses it for a
// tab with a history; what only the engine sees, a frame of another site the user has
// interacted with calling top.close(), ends here.
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class PageClose final : public WindowFeature {
 public:
  explicit PageClose(WindowParts& parts);

 private:
  static void on_close(WebKitWebView*, gpointer);

  WindowParts& parts_;
  // The window closes once the engine's call has returned: not inside its own signal.
  Source closing_;
  Connections connections_;
};

}  // namespace brindel::gtk
