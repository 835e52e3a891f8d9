#include "core/launch_guard.hpp"

#include <utility>

namespace brindel::navigation {

LaunchGuard::LaunchGuard(Clock clock, std::size_t max_unasked, std::chrono::steady_clock::duration window)
    : clock_(std::move(clock)), max_unasked_(max_unasked), window_(window) {}

bool LaunchGuard::admit(const LaunchSource& source) {
  if (source.user_gesture) return true;
  if (source.may_be_subframe) return false;
  const auto now = clock_();
  while (!recent_.empty() && now - recent_.front() >= window_) recent_.pop_front();
  if (recent_.size() >= max_unasked_) return false;
  recent_.push_back(now);
  return true;
}

}  // namespace brindel::navigation
