#include "platform/linux/dbus/notification_service.hpp"

#include <string_view>

namespace brindel::notifications::freedesktop {

bool reads_markup(GVariant* capabilities) {
  g_autoptr(GVariantIter) iter = nullptr;
  g_variant_get(capabilities, "(as)", &iter);
  const gchar* cap = nullptr;
  while (g_variant_iter_next(iter, "&s", &cap)) {
    if (std::string_view(cap) == "body-markup") return true;
  }
  return false;
}

}  // namespace brindel::notifications::freedesktop
