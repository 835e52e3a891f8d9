#pragma once
// The words of the bar the window shows above the page when the chat is not there: it
// cannot be reached, its page process ended, it stopped responding, or it was restarted.
// The shell carries no page of its own, so this is native text; composing it here keeps
// it the same on every platform and testable by tables.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace brindel::notices {

enum class PageProblem {
  // The app page could not load; `reason` is the engine's message.
  CannotReach,
  // The page's process ended (crashed, ran out of memory); `reason` says which.
  ProcessEnded,
  // The page has stopped answering; it is restarted when the countdown ends.
  NotResponding,
  // The page stopped answering for too long and the shell restarted it.
  Restarted,
};

struct PageNotice {
  // What happened, then why and what comes next (may be empty).
  std::string headline;
  std::string detail;
  // The one action the bar offers (the same as F5), or empty.
  std::string action;
};

// `left` is the time until the next attempt (or the restart); nothing, or zero, while one
// is under way.
[[nodiscard]] PageNotice compose(PageProblem problem, std::string_view reason,
                                 std::optional<std::chrono::seconds> left);

// "in 5 s", "in 1 min", "in 2 min 5 s"; "now" for zero or less.
[[nodiscard]] std::string in_time(std::chrono::seconds left);

}  // namespace brindel::notices
