#pragma once
// The engine context the main window's web view runs in.
#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/linux/glib/glib_ptr.hpp"

namespace brindel::gtk {

// Main loop only, before any web view exists. Website data (cookies in SQLite, local
// storage, IndexedDB, the HTTP cache, HSTS) persists across runs in the user's data and
// cache folders under `app_id`, so builds with different ids never share a login; with
// `keep_data` false (the folders cannot be made) it lasts for this run only. Web
// processes run in the engine's bubblewrap sandbox.
[[nodiscard]] GObjectPtr<WebKitWebContext> make_web_context(std::string_view app_id, bool keep_data = true);

}  // namespace brindel::gtk
