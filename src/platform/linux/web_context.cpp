#include "platform/linux/web_context.hpp"

#include <glib/gstdio.h>

#include <string>

namespace brindel::gtk {

GObjectPtr<WebKitWebContext> make_web_context(std::string_view app_id) {
  const std::string id(app_id);
  g_autofree gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  g_autofree gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  // The login lives here: readable by this user alone.
  g_mkdir_with_parents(data_dir, 0700);
  g_mkdir_with_parents(cache_dir, 0700);

  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr));
  // Without a store of its own the cookie manager keeps cookies in memory only.
  g_autofree gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  auto context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Must precede the first web process of this context.
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  return context;
}

}  // namespace brindel::gtk
