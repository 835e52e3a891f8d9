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

}  // namespace brindel
