/*
 * Broadcasts the unread count on the session bus, and only when updates_ yields a new badge state.
 */
#include "platform/linux/dbus/launcher_entry.hpp"

namespace brindel::notifications::freedesktop {

void LauncherEntry::set_count(std::optional<std::int64_t> count) {
  const auto badge = updates_.next(count);
  if (!badge) return;
  // Copied, so the callback needs nothing of this object should it run after the entry is gone.
  const std::string uri = app_uri_;
  bus_->with_connection([uri, badge = *badge](GDBusConnection* connection) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(badge.count));
    g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(badge.visible));
    // The null destination makes this a broadcast; a failed emit goes unreported.
    g_dbus_connection_emit_signal(connection, nullptr, "/com/canonical/unity/launcherentry/brindel",
                                  "com.canonical.Unity.LauncherEntry", "Update",
                                  g_variant_new("(sa{sv})", uri.c_str(), &props), nullptr);
  });
}

}  // namespace brindel::notifications::freedesktop
