#pragma once
// Which of the system-browser launches that the navigation policy asks for go ahead. A
// page must not open the browser on its own: a hidden frame could otherwise launch it
// dozens of times a second, and one click whose handler opens fifty windows must not
// become fifty browser windows. As in a browser, each press of a key or a button in the
// window lets one launch through; launches nobody asked for draw on a small allowance
// that only the user's next press fills again, never the passing of time.
#include <cstddef>

namespace brindel::navigation {

// Where a launch comes from, as far as the web engine tells.
struct LaunchSource {
  // The engine saw a user gesture (click, key press) behind the request.
  bool user_gesture = false;
  // The request may come from a frame inside the page rather than the page itself: a
  // navigation, since the engine does not say which frame navigates; not so a request
  // for a new window.
  bool may_be_subframe = false;
  // A click on a link with the middle button, or with Ctrl, Shift, Alt, Meta or Super
  // held: what asks a browser to open the link somewhere else than in place.
  bool modified_click = false;
  // The user asked for this very address, on a road the page's own link listener never
  // sees: a link clicked inside a frame (also one aimed at the whole window), a link chosen
  // from the context menu, a link dropped on the window. Never a load the page makes by
  // itself, nor a redirect.
  bool user_link = false;
};

class LaunchGuard {
 public:
  // Launches without a user gesture between two presses of the user.
  static constexpr std::size_t kMaxUnasked = 3;

  explicit LaunchGuard(std::size_t max_unasked = kMaxUnasked) noexcept;

  // The user pressed a key or a button in the window: the next launch with a gesture goes
  // ahead, and the allowance is full again.
  void user_input() noexcept;

  // Whether this launch goes ahead; one that does uses up what let it through. A launch
  // with a gesture needs a press not yet used by another launch: the engine reports every
  // request of one event handler as a gesture. One without a gesture draws on the
  // allowance, unless it may come from a subframe: those are always refused.
  [[nodiscard]] bool admit(const LaunchSource& source) noexcept;

 private:
  std::size_t max_unasked_;
  std::size_t unasked_left_;
  bool press_unused_ = false;
};

}  // namespace brindel::navigation
