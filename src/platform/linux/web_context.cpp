#include "platform/linux/web_context.hpp"

#include <glib/gstdio.h>

#include <cstdio>
#include <string>

#include "core/memory_limits.hpp"
#include "platform/linux/machine_memory.hpp"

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

// What the page's processes may take: sized from the memory this shell may use in all (the
// machine's, or its memory cgroup's when that is less), see core/memory_limits.hpp.
WebKitMemoryPressureSettings* page_memory_settings() {
  const memory::PageMemoryLimits limits = memory::page_memory_limits(machine_memory_bytes());
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, static_cast<guint>(limits.limit_mb));
  // Each setter refuses a value out of order with the others as they stand (defaults 0.33,
  // 0.5 and no kill): from the top down, every step is in order.
  webkit_memory_pressure_settings_set_kill_threshold(settings, limits.kill);
  webkit_memory_pressure_settings_set_strict_threshold(settings, limits.strict);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, limits.conservative);
  webkit_memory_pressure_settings_set_poll_interval(settings, limits.poll_seconds);
  return settings;
}

// How much of the data folder's disk the pages' own storage (IndexedDB, local storage, the
// cache API) may take, as shares of the disk's size: an origin may fill a quarter of it before
// its writes are refused (QuotaExceededError), all origins together 40 % before the engine
// evicts the least used. Browsers keep part of a disk free in the same way; the login and the
// rest of the desktop need it, and a chat keeps a few megabytes there. The engine counts the
// disk's size in whole gigabytes, rounded up (so that a page cannot tell it exactly): on a disk
// of 1 GiB or more an origin still leaves at least half of it free.
constexpr double kOriginStorageRatio = 0.25;
constexpr double kTotalStorageRatio = 0.4;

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
                                                  cache_dir, "origin-storage-ratio", kOriginStorageRatio,
                                                  "total-storage-ratio", kTotalStorageRatio, nullptr)
                : webkit_website_data_manager_new_ephemeral());
  // Without a store of its own the cookie manager keeps cookies in memory only.
  g_autofree gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  if (keep_data) {
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }

  g_autoptr(WebKitMemoryPressureSettings) memory = page_memory_settings();
  auto context = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), "memory-pressure-settings", memory,
                   nullptr)));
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
