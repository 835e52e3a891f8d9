#pragma once
// When to try the app page again after the web process died or the page could not load.
// A pure schedule over a caller-supplied clock, so it can be driven by tables.
#include <chrono>
#include <optional>

namespace brindel {

class RetryBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  using Delay = std::chrono::milliseconds;

  struct Policy {
    // The wait after the second failure in a row; it doubles with each further one.
    Delay first = std::chrono::seconds(1);
    Delay cap = std::chrono::seconds(60);
    // A page that stayed up this long before it failed starts the schedule over.
    Delay settle = std::chrono::seconds(30);
  };

  RetryBackoff() = default;
  explicit RetryBackoff(Policy policy) : policy_(policy) {}

  // The page has loaded at `now`.
  void page_up(Clock::time_point now) noexcept;

  // The page failed at `now` (its process died, or it could not load): how long to wait
  // before the next attempt. The first failure after a settled page is retried at once;
  // each further failure in a row waits twice as long as the one before, up to the cap.
  [[nodiscard]] Delay failed(Clock::time_point now) noexcept;

  // Failures in a row so far.
  [[nodiscard]] unsigned failures() const noexcept { return failures_; }

 private:
  Policy policy_{};
  unsigned failures_ = 0;
  std::optional<Clock::time_point> up_since_;
};

}  // namespace brindel
