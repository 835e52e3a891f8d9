#include "platform/linux/dbus/launcher_entry.hpp"

namespace brindel::notifications::freedesktop {

void LauncherEntry::set_count(std::optional<std::int64_t> count) {
  const std::string uri = app_uri_;
  bus_->with_connection([uri, count](GDBusConnection* connection) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
    g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(count.has_value()));
    g_dbus_connection_emit_signal(connection, nullptr, "/com/canonical/unity/launcherentry/brindel",
                                  "com.canonical.Unity.LauncherEntry", "Update",
                                  g_variant_new("(sa{sv})", uri.c_str(), &props), nullptr);
  });
}

}  // namespace brindel::notifications::freedesktop
