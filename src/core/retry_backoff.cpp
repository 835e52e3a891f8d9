#include "core/retry_backoff.hpp"

#include <algorithm>

namespace brindel {

void RetryBackoff::page_up(Clock::time_point now) noexcept {
  if (!up_since_) up_since_ = now;
}

RetryBackoff::Delay RetryBackoff::failed(Clock::time_point now) noexcept {
  if (up_since_ && now - *up_since_ >= policy_.settle) failures_ = 0;
  up_since_.reset();
  Delay delay{0};
  if (failures_ > 0) {
    delay = policy_.first;
    // Doubling stops at the cap, so the count may grow without bound and nothing overflows.
    for (unsigned i = 1; i < failures_ && delay < policy_.cap; ++i) delay *= 2;
    delay = std::min(delay, policy_.cap);
  }
  if (failures_ < ~0U) ++failures_;
  return delay;
}

}  // namespace brindel
