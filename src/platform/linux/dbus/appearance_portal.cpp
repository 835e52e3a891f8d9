#include "platform/linux/dbus/appearance_portal.hpp"

#include <cstring>

#include "core/guard.hpp"
#include "platform/linux/dbus/async_call.hpp"

namespace brindel::gtk {
namespace {

constexpr const char* kBusName = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// A portal that answers at all answers at once; one that hangs must not keep the first
// read pending for the bus's default 25 s.
constexpr int kReadTimeoutMs = 2000;

}  // namespace

std::optional<ColorScheme> color_scheme_from_variant(GVariant* value) {
  // Read wraps the value in one more variant than ReadOne; some portals nest further.
  VariantPtr held(value ? g_variant_ref(value) : nullptr);
  for (int depth = 0; held && depth < 4 && g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT); ++depth) {
    held.reset(g_variant_get_variant(held.get()));
  }
  if (!held || !g_variant_is_of_type(held.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  switch (g_variant_get_uint32(held.get())) {
    case 0: return ColorScheme::NoPreference;
    case 1: return ColorScheme::PreferDark;
    case 2: return ColorScheme::PreferLight;
    default: return std::nullopt;
  }
}

std::shared_ptr<AppearancePortal> AppearancePortal::watch(std::shared_ptr<SessionBus> bus, Changed changed) {
  std::shared_ptr<AppearancePortal> portal(new AppearancePortal());
  portal->bus_ = std::move(bus);
  portal->changed_ = std::move(changed);
  portal->bus_->with_connection([weak = std::weak_ptr(portal)](GDBusConnection* connection) {
    if (auto self = weak.lock()) self->start(connection);
  });
  return portal;
}

AppearancePortal::~AppearancePortal() {
  if (subscription_ && connection_) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
}

void AppearancePortal::start(GDBusConnection* connection) {
  connection_ = GObjectPtr<GDBusConnection>::ref(connection);
  // Subscribed before the first read, so no change can fall between the two. The
  // argument filter keeps other namespaces' changes off this process's bus traffic.
  subscription_ = g_dbus_connection_signal_subscribe(
      connection, kBusName, kInterface, "SettingChanged", kPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
      &AppearancePortal::on_setting_changed, WeakUserData<AppearancePortal>::make(shared_from_this()),
      &WeakUserData<AppearancePortal>::destroy);
  read("ReadOne");
}

// ReadOne answers (v) with the value itself; portals older than version 2 have only Read,
// whose answer wraps the value in a second variant.
void AppearancePortal::read(const char* method) {
  struct Answer {
    VariantPtr reply;
    bool unknown_method = false;
  };
  const bool read_one = std::strcmp(method, "ReadOne") == 0;
  GDBusConnection* connection = connection_.get();
  AsyncCall<AppearancePortal, Answer>::run(
      weak_from_this(),
      [&](GAsyncReadyCallback callback, gpointer data) {
        g_dbus_connection_call(connection, kBusName, kPath, kInterface, method,
                               g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                               G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        g_autoptr(GError) error = nullptr;
        Answer answer;
        answer.reply = VariantPtr(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
        answer.unknown_method = !answer.reply && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        return answer;
      },
      [read_one](AppearancePortal& self, Answer answer) {
        // Only a portal that lacks ReadOne is worth a second call; no portal at all, a
        // timeout or an unknown setting end it here, silently.
        if (!answer.reply) {
          if (read_one && answer.unknown_method) self.read("Read");
          return;
        }
        VariantPtr value(g_variant_get_child_value(answer.reply.get(), 0));
        self.heard(value.get(), false);
      });
}

void AppearancePortal::heard(GVariant* value, bool from_signal) {
  if (from_signal) {
    heard_signal_ = true;
  } else if (heard_signal_) {
    return;
  }
  if (auto scheme = color_scheme_from_variant(value)) changed_(*scheme);
}

void AppearancePortal::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                          GVariant* params, gpointer data) {
  auto self = WeakUserData<AppearancePortal>::lock(data);
  if (!self || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* raw = nullptr;
  g_variant_get(params, "(&s&sv)", &ns, &key, &raw);
  VariantPtr value(raw);
  if (std::strcmp(ns, kNamespace) != 0 || std::strcmp(key, kKey) != 0) return;
  guarded([&] { self->heard(value.get(), true); });
}

}  // namespace brindel::gtk
