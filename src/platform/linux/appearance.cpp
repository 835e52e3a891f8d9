/*
 * Maps each colour scheme the portal reports onto GTK's dark-theme property, using the value that
 * property had at the start when the desktop has no preference.
 */
#include "platform/linux/appearance.hpp"

#include <gtk/gtk.h>

namespace brindel::gtk {

bool prefer_dark(ColorScheme scheme, bool theme_default) noexcept {
  switch (scheme) {
    case ColorScheme::PreferDark: return true;
    case ColorScheme::PreferLight: return false;
    case ColorScheme::NoPreference: break;
  }
  return theme_default;
}

std::shared_ptr<AppearancePortal> follow_desktop_appearance(std::shared_ptr<SessionBus> bus) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return nullptr;
  gboolean theme_default = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &theme_default, nullptr);
  // The default is captured before this callback first writes the property, as later reads may
  // return its own writes: with a default of FALSE, PreferDark then NoPreference goes back to
  // FALSE.
  return AppearancePortal::watch(std::move(bus), [theme_default = theme_default != FALSE](ColorScheme scheme) {
    GtkSettings* current = gtk_settings_get_default();
    if (!current) return;
    const gboolean dark = prefer_dark(scheme, theme_default) ? TRUE : FALSE;
    gboolean now = FALSE;
    g_object_get(current, "gtk-application-prefer-dark-theme", &now, nullptr);
    if (now != dark) g_object_set(current, "gtk-application-prefer-dark-theme", dark, nullptr);
  });
}

}  // namespace brindel::gtk
