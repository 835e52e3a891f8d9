#pragma once
// The desktop's light or dark preference, read from the settings portal
// (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance", key
// "color-scheme") and followed while the shell runs. A desktop without the portal costs
// one short asynchronous call that nobody waits for, and nothing else. Main loop only.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/dbus/session_bus.hpp"

namespace brindel::gtk {

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
enum class ColorScheme : std::uint32_t { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

// The scheme a portal value stands for: a "u", or that wrapped in one or more "v" (the
// older Read method adds one); anything else (an unknown number, another type) is none.
[[nodiscard]] std::optional<ColorScheme> color_scheme_from_variant(GVariant* value);

class AppearancePortal : public std::enable_shared_from_this<AppearancePortal> {
 public:
  using Changed = std::function<void(ColorScheme)>;
  // Reads the setting once and then follows it; `changed` hears every value the portal
  // gives, the first one included. Nothing is heard when there is no portal.
  static std::shared_ptr<AppearancePortal> watch(std::shared_ptr<SessionBus> bus, Changed changed);
  ~AppearancePortal();
  AppearancePortal(const AppearancePortal&) = delete;
  AppearancePortal& operator=(const AppearancePortal&) = delete;

 private:
  AppearancePortal() = default;
  void start(GDBusConnection* connection);
  void read(const char* method);
  void heard(GVariant* value, bool from_signal);
  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* params, gpointer data);

  std::shared_ptr<SessionBus> bus_;
  Changed changed_;
  GObjectPtr<GDBusConnection> connection_;
  guint subscription_ = 0;
  // A change signalled while the first read is under way is newer than its answer.
  bool heard_signal_ = false;
};

}  // namespace brindel::gtk
