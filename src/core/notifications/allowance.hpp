#pragma once
// How many of the notifications a page asks for reach the desktop. The page script already
// keeps a burst (a backlog arriving at once) to five notifications and one summary that says
// how many more arrived, but a page may write notify commands straight into its title and
// pass that by. So the shell keeps its own allowance, where no page can reach it, applied to
// every notify command whatever wrote it.
//
// It must never cut what the page script lets through: at most five notifications in any
// five seconds, summaries included, which reach the shell a little late and unevenly (each
// command waits its turn in the title, behind the others of its burst). The allowance is a
// bucket of six (five and a summary) that refills one a second, five in five seconds: the
// page's output fits with a second to spare for the way from its clock to the shell's. A
// page that asks for more than that gets what the page script gives: the rest are held
// back, and one summary a window says how many more arrived (under the page's own summary
// tag, so the desktop shows one summary, whoever wrote it); a single one held back is shown
// itself, late. The burst ends with a window in which nothing was held back.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindel::notifications {

// The tag of the summary of a burst; the page script's summaries carry it too.
inline constexpr std::string_view kSummaryTag = "brindel-more-messages";

struct Notification {
  std::string title;
  std::string body;
  std::string tag;
  friend bool operator==(const Notification&, const Notification&) = default;
};

class NotifyAllowance {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kBurst = 6;
  static constexpr Clock::duration kRefill = std::chrono::seconds(1);
  // At most one summary in this long while a burst lasts, as the page script does.
  static constexpr Clock::duration kSummaryEvery = std::chrono::seconds(5);

  // `n` when it may be shown now; none when it is held back (see due()).
  [[nodiscard]] std::optional<Notification> offer(Notification n, Clock::time_point now);

  // When tick() is next due; none while no burst is going on.
  [[nodiscard]] std::optional<Clock::time_point> due() const noexcept { return due_; }

  // What to show now that tick() is due, if anything: the summary of what was held back,
  // or the one held back. Before due() it does nothing.
  [[nodiscard]] std::optional<Notification> tick(Clock::time_point now);

 private:
  [[nodiscard]] bool has_room(Clock::time_point now) const noexcept;
  void take(Clock::time_point now) noexcept;

  // When the bucket would be empty again (the "theoretical arrival time" of a generic cell
  // rate algorithm): one more fits while it is at most kBurst - 1 refills ahead of now.
  Clock::time_point empty_at_{};
  bool burst_ = false;
  std::uint64_t held_ = 0;   // since the last summary
  std::uint64_t total_ = 0;  // since the burst began: what the summary tells
  std::optional<Notification> last_held_;
  std::optional<Clock::time_point> due_;
};

}  // namespace brindel::notifications
