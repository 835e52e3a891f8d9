/*
 * Keeps two separate budgets: a single unused press for launches with a gesture, and a countdown
 * for those without.
 */
#include "core/launch_guard.hpp"

namespace brindel::navigation {

LaunchGuard::LaunchGuard(std::size_t max_unasked) noexcept
    : max_unasked_(max_unasked), unasked_left_(max_unasked) {}

void LaunchGuard::user_input() noexcept {
  press_unused_ = true;
  unasked_left_ = max_unasked_;
}

bool LaunchGuard::admit(const LaunchSource& source) noexcept {
  if (source.user_gesture) {
    // A launch with a gesture never falls back on the allowance, so a second one from the same
    // press is refused even with unasked_left_ at 3.
    if (!press_unused_) return false;
    press_unused_ = false;
    return true;
  }
  if (source.may_be_subframe || unasked_left_ == 0) return false;
  --unasked_left_;
  return true;
}

}  // namespace brindel::navigation
