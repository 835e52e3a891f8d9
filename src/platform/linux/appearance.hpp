#pragma once
// The window and the page follow the desktop's light or dark setting. GTK 3 does not read
// the desktop-wide setting itself; WebKitGTK derives the page's prefers-color-scheme from
// GTK's dark preference, so setting that preference is enough for both. Main loop only.
#include <memory>

#include "platform/linux/dbus/appearance_portal.hpp"
#include "platform/linux/dbus/session_bus.hpp"

namespace brindel::gtk {

// GTK's dark preference for a portal value: dark or light as asked; with no preference
// (or no portal) whatever the GTK theme's own settings said when the shell started.
[[nodiscard]] bool prefer_dark(ColorScheme scheme, bool theme_default) noexcept;

// Starts following the portal's setting; the returned handle keeps following it.
std::shared_ptr<AppearancePortal> follow_desktop_appearance(std::shared_ptr<SessionBus> bus);

}  // namespace brindel::gtk
