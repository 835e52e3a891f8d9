#include "platform/linux/web_context.hpp"

#include <glib/gstdio.h>

#include <cstdio>
#include <string>

namespace brindel::gtk {
namespace {

// The engine launches web processes through these two and aborts the whole process when
// they cannot make their namespaces (a container without user namespaces, say). Asking
// bubblewrap once for the same namespaces tells beforehand; why not, when not.
std::string why_no_sandbox() {
  constexpr const char* kBwrap = "/usr/bin/bwrap";
  constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";
  if (!g_file_test(kBwrap, G_FILE_TEST_IS_EXECUTABLE)) return std::string(kBwrap) + " is missing";
  if (!g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE))
    return std::string(kDbusProxy) + " is missing";
  const gchar* argv[] = {kBwrap,
                         "--ro-bind",
                         "/",
                         "/",
                         "--unshare-pid",
                         "--unshare-uts",
                         "--unshare-ipc",
                         "--unshare-net",
                         "--die-with-parent",
                         "--",
                         "/bin/true",
                         nullptr};
  g_autofree gchar* err = nullptr;
  gint status = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                    nullptr, nullptr, nullptr, &err, &status, &error)) {
    return error ? error->message : "bubblewrap cannot be started";
  }
  if (g_spawn_check_wait_status(status, nullptr)) return {};
  std::string why = err ? g_strstrip(err) : "";
  return why.empty() ? "bubblewrap cannot create namespaces" : why;
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(std::string_view app_id, bool keep_data) {
  const std::string id(app_id);
  g_autofree gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  g_autofree gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  // The login lives here: readable by this user alone.
  g_mkdir_with_parents(data_dir, 0700);
  g_mkdir_with_parents(cache_dir, 0700);

  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
      keep_data ? webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory",
                                                  cache_dir, nullptr)
                : webkit_website_data_manager_new_ephemeral());
  // Without a store of its own the cookie manager keeps cookies in memory only.
  g_autofree gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  if (keep_data) {
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }

  auto context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Must precede the first web process of this context.
  if (const std::string why = why_no_sandbox(); why.empty()) {
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  } else {
    // Without it the window would stay empty: say so, and run as an unconfined browser would.
    std::fprintf(stderr, "Brindel: web pages run without the sandbox: %s\n", why.c_str());
  }
  return context;
}

}  // namespace brindel::gtk
