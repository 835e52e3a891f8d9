#pragma once
// What the page's notifications and the shell's own notices both need to know of the
// org.freedesktop.Notifications service.
#include <glib.h>

#include "platform/linux/dbus/async_call.hpp"

namespace brindel::notifications::freedesktop {

inline constexpr const char* kNotificationsBusName = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
inline constexpr const char* kNotificationsInterface = "org.freedesktop.Notifications";
inline constexpr gtk::DBusMethod kGetCapabilities{kNotificationsBusName, kNotificationsPath,
                                                  kNotificationsInterface, "GetCapabilities"};
inline constexpr gtk::DBusMethod kNotify{kNotificationsBusName, kNotificationsPath, kNotificationsInterface,
                                         "Notify"};

// Whether a GetCapabilities reply says the server reads the body as markup, which page
// text must never become.
[[nodiscard]] bool reads_markup(GVariant* capabilities);

}  // namespace brindel::notifications::freedesktop
