/*
 * Tracks which process owns the notification service and holds the cancellables of calls to it.
 * When appeared() or vanished() returns true, the caller must drop the old server's ids and cancel
 * its calls.
 */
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
  // A first owner ":1.5" returns false and leaves the epoch at 0; ":1.9" straight after it returns
  // true and makes it 1.
  const bool changed = !name_.empty() && name_ != unique_name;
  if (changed) ++epoch_;
  name_ = unique_name;
  return changed;
}

bool ServerOwner::vanished() {
  const bool changed = !name_.empty();
  if (changed) ++epoch_;
  // With the name empty, the next appeared() returns false, so a restart counts as one change, not
  // two.
  name_.clear();
  return changed;
}

bool ServerOwner::sent(const gchar* sender) const { return name_.empty() || (sender && name_ == sender); }

PendingCalls::Call PendingCalls::add() {
  const std::uint64_t key = ++next_;
  auto& cancellable = calls_[key];
  cancellable = gtk::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  return {key, cancellable.get()};
}

void PendingCalls::cancel_all() noexcept {
  // Their callbacks come later, from the main loop, and find their keys gone.
  auto calls = std::exchange(calls_, {});
  for (auto& [key, cancellable] : calls) g_cancellable_cancel(cancellable.get());
}

void PendingCalls::cancel_oldest() noexcept {
  if (calls_.empty()) return;
  // Keys only grow, so the map's first entry is the oldest call.
  auto oldest = calls_.begin();
  auto cancellable = std::move(oldest->second);
  calls_.erase(oldest);
  g_cancellable_cancel(cancellable.get());
}

}  // namespace brindel::notifications::freedesktop
