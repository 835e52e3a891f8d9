#pragma once
// The engine context the main window's web view runs in.
#include <webkit2/webkit2.h>

#include <gio/gio.h>

#include <string>
#include <string_view>

#include "platform/linux/glib/glib_ptr.hpp"

namespace brindel::gtk {

// The engine launches web processes through bubblewrap and xdg-dbus-proxy and aborts the
// whole process when they cannot make their namespaces (a container without user
// namespaces, say). Asking bubblewrap once for the same namespaces tells beforehand. It
// takes a tenth of a second, so it starts before the toolkit does and is only waited for
// when the context is made.
class SandboxProbe {
 public:
  [[nodiscard]] static SandboxProbe start();
  // Empty when web processes can run in the sandbox, else why not. Waits for the probe
  // the first time.
  [[nodiscard]] std::string why_not();

 private:
  GObjectPtr<GSubprocess> process_;
  std::string answer_;
};

// Main loop only, before any web view exists. Website data (cookies in SQLite, local
// storage, IndexedDB, the HTTP cache, HSTS) persists across runs in the user's data and
// cache folders under `app_id`, so builds with different ids never share a login; with
// `keep_data` false (the folders cannot be made) it lasts for this run only. Web
// processes run in the engine's bubblewrap sandbox when `sandbox` says they can.
[[nodiscard]] GObjectPtr<WebKitWebContext> make_web_context(std::string_view app_id, bool keep_data,
                                                          SandboxProbe& sandbox);

}  // namespace brindel::gtk
