#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/ports.hpp"

namespace brindel {

// The unread count a title carries as "(N)" at its start, raised to 0 when negative.
[[nodiscard]] std::optional<std::int64_t> unread_count_from_title(std::string_view title) noexcept;

// Feeds an ordinary title to the badge, and draws attention when the count rose while
// the window is not focused.
void update_badge_from_ordinary_title(std::string_view title, WindowControl& window,
                                      std::atomic<std::int64_t>& last_count) noexcept;

// What a launcher shows of the unread count: the number, and whether it shows at all.
struct LauncherBadge {
  std::int64_t count = 0;
  bool visible = false;
  friend bool operator==(const LauncherBadge&, const LauncherBadge&) = default;
};

// The badge is set for every ordinary title, and a page may change its title many times a
// second with the count standing still (a blinking title, a clock). Where setting the
// badge is a message every dock and panel on the bus receives, only a change is worth one:
// this passes on the badges that differ from the last one passed on.
class LauncherBadgeUpdates {
 public:
  // The badge to send for `count` (none: hidden), or none when the launcher was sent just
  // that already. The first one is always sent.
  [[nodiscard]] std::optional<LauncherBadge> next(std::optional<std::int64_t> count) noexcept;

 private:
  std::optional<LauncherBadge> sent_;
};

}  // namespace brindel
