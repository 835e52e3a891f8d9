#pragma once
// Removes the sandbox's folders of this shell's web processes once they have ended (see
// start/sandbox_leftovers.hpp): a web process that died, and every page that finished
// loading (after which the engine may let the process of the site before end), leave one
// behind. The sweep waits a moment, by when the process is reaped.
#include "platform/linux/glib/sources.hpp"
#include "platform/linux/window_parts.hpp"

namespace brindel::gtk {

class SandboxSweeper final : public WindowFeature {
 public:
  explicit SandboxSweeper(WindowParts& parts);

 private:
  static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  void soon();

  Source sweep_;
  Connections connections_;
};

}  // namespace brindel::gtk
