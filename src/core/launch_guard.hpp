#pragma once
// Which of the system-browser launches that the navigation policy asks for go ahead. A
// page must not open the browser on its own: a hidden frame could otherwise launch it
// dozens of times a second. What the user asked for (a click, a key) always goes ahead.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace brindel::navigation {

// Where a launch comes from, as far as the web engine tells.
struct LaunchSource {
  // The engine saw a user gesture (click, key press) behind the request.
  bool user_gesture = false;
  // The request may come from a frame inside the page rather than the page itself: a
  // navigation, since the engine does not say which frame navigates; not so a request
  // for a new window.
  bool may_be_subframe = false;
};

class LaunchGuard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Launches without a user gesture: at most kMaxUnasked within any kWindow.
  static constexpr std::size_t kMaxUnasked = 3;
  static constexpr std::chrono::steady_clock::duration kWindow = std::chrono::seconds(10);

  explicit LaunchGuard(Clock clock = &std::chrono::steady_clock::now, std::size_t max_unasked = kMaxUnasked,
                       std::chrono::steady_clock::duration window = kWindow);

  // Whether this launch goes ahead; one that does without a user gesture is counted.
  // A launch with a user gesture is never refused and never counted; one without, from a
  // frame that may be a subframe, is always refused.
  [[nodiscard]] bool admit(const LaunchSource& source);

 private:
  Clock clock_;
  std::size_t max_unasked_;
  std::chrono::steady_clock::duration window_;
  std::deque<std::chrono::steady_clock::time_point> recent_;  // unasked launches, oldest first
};

}  // namespace brindel::navigation
