/*
 * Reads an unread count from a window title and drives the badge with it. The parsed count is
 * swapped into the caller's atomic; the badge follows the new value, and the request for attention
 * follows from comparing it with the old one. LauncherBadgeUpdates is a separate filter that
 * remembers the last badge it returned.
 */
#include "core/unread_badge.hpp"

#include <limits>

#include "core/unicode.hpp"

namespace brindel {

std::optional<std::int64_t> unread_count_from_title(std::string_view title) noexcept {
  title.remove_prefix(unicode::leading_white_space(title));
  if (title.empty() || title.front() != '(') return std::nullopt;
  const auto close = title.find(')', 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view number = title.substr(1, close - 1);

  bool negative = false;
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  if (number.empty()) return std::nullopt;
  // The magnitude may reach 2^63 only for a negative value.
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) +
                              (negative ? 1U : 0U);
  std::uint64_t magnitude = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the next value cannot pass the limit: for digit 8 and a
    // positive number the bound is 922337203685477579, and a magnitude of 922337203685477580 is
    // refused.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // Reached only after all digits were checked: "(-5)" gives 0, "(-x)" gives nothing.
  if (negative) return 0;
  return static_cast<std::int64_t>(magnitude);
}

void update_badge_from_ordinary_title(std::string_view title, WindowControl& window,
                                      std::atomic<std::int64_t>& last_count) noexcept {
  const std::int64_t count = unread_count_from_title(title).value_or(0);
  // A title without a count stores 0, so a later "(2)" is a rise again.
  const std::int64_t previous = last_count.exchange(count);
  window.set_badge_count(count > 0 ? std::optional<std::int64_t>(count) : std::nullopt);
  // An empty answer is not equal to false, so an unknown focus state draws no attention.
  if (count > previous && window.is_focused() == std::optional<bool>(false)) {
    window.request_attention();
  }
}

std::optional<LauncherBadge> LauncherBadgeUpdates::next(std::optional<std::int64_t> count) noexcept {
  // No count and a count of 0 are different badges: {0, false} and {0, true}.
  const LauncherBadge badge{count.value_or(0), count.has_value()};
  if (sent_ == badge) return std::nullopt;
  sent_ = badge;
  return badge;
}

}  // namespace brindel
