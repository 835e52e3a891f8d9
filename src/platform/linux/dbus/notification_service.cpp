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

bool ServerOwner::appeared(const gchar* unique_name) {
  if (unique_name == nullptr) return false;
  const bool changed = !name_.empty() && name_ != unique_name;
  if (changed) ++epoch_;
  name_ = unique_name;
  return changed;
}

bool ServerOwner::vanished() {
  const bool changed = !name_.empty();
  if (changed) ++epoch_;
  name_.clear();
  return changed;
}

bool ServerOwner::sent(const gchar* sender) const { return name_.empty() || (sender && name_ == sender); }

}  // namespace brindel::notifications::freedesktop
