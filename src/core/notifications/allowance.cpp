/*
 * Meters notifications with a bucket stored as a single point in time and gathers the overflow
 * into summaries. Once offer holds one back, it holds all that follow, even with room in the
 * bucket, until tick ends the burst. The caller supplies the clock and calls tick when due() says
 * so.
 */
#include "core/notifications/allowance.hpp"

#include <algorithm>

#include "core/i18n.hpp"

namespace brindel::notifications {

bool NotifyAllowance::has_room(Clock::time_point now) const noexcept {
  // From idle at 0 s, six takes move empty_at_ to 6 s; a seventh needs it at most 5 s ahead, so it
  // fits from 1 s on.
  return empty_at_ <= now + (static_cast<int>(kBurst) - 1) * kRefill;
}

void NotifyAllowance::take(Clock::time_point now) noexcept { empty_at_ = std::max(empty_at_, now) + kRefill; }

std::optional<Notification> NotifyAllowance::offer(Notification n, Clock::time_point now) {
  if (!burst_ && has_room(now)) {
    take(now);
    return n;
  }
  if (!burst_) {
    burst_ = true;
    due_ = now + kSummaryEvery;
  }
  ++held_;
  ++total_;
  last_held_ = std::move(n);
  return std::nullopt;
}

std::optional<Notification> NotifyAllowance::tick(Clock::time_point now) {
  if (!due_ || now < *due_) return std::nullopt;
  if (held_ == 0) {
    // A whole window without one held back: the burst is over.
    burst_ = false;
    total_ = 0;
    due_.reset();
    return std::nullopt;
  }
  if (!has_room(now)) {
    due_ = empty_at_ - (static_cast<int>(kBurst) - 1) * kRefill;
    return std::nullopt;
  }
  take(now);
  std::optional<Notification> shown;
  if (total_ == 1) {
    shown = std::move(last_held_);
    total_ = 0;
  } else {
    shown = Notification{i18n::fill(i18n::trn("{n} more message", "{n} more messages", total_),
                                    {{"n", std::to_string(total_)}}),
                         "", std::string(kSummaryTag)};
  }
  // total_ stays, so three held back and then two more read "5 more messages" in the second
  // summary.
  held_ = 0;
  last_held_.reset();
  due_ = now + kSummaryEvery;
  return shown;
}

}  // namespace brindel::notifications
