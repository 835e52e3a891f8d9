// The shell runs in a child of the process the user started, which starts it again when the
// web engine ended it.
//
// The engine ends the whole process (g_error, SIGTRAP) when a page's process dies before it
// has reported itself: killed within a few tens of milliseconds of its launch, or unable to
// start at all. Nothing outside the engine can catch that, so the process the user started
// stays out of it: before GTK exists it starts the program again as the shell, waits, and
// starts it once more, within a bound, when the engine ended it. Every other ending is passed
// on as it is.
#pragma once

#include <chrono>
#include <functional>

namespace brindel::gtk {

// How a run of the shell ended.
struct RunEnd {
  bool signalled = false;  // killed by signal `code`; otherwise exited with status `code`
  int code = 0;

  bool operator==(const RunEnd&) const = default;
};

// Whether to start the shell again after a run ended, and when.
class RestartPolicy {
 public:
  using Duration = std::chrono::steady_clock::duration;
  // Runs in a row that the engine ended quickly; beyond this the shell stays down, so a
  // machine where the engine can never start a page does not flash windows for ever.
  static constexpr int kMaxInARow = 30;
  // A run this long starts the count over.
  static constexpr std::chrono::seconds kSettled{60};

  struct Decision {
    bool restart = false;
    std::chrono::milliseconds delay{0};

    bool operator==(const Decision&) const = default;
  };

  // `ran`: how long the run lasted.
  [[nodiscard]] Decision after(RunEnd end, Duration ran) noexcept;

 private:
  int in_a_row_ = 0;
};

// True for the signal the engine's fatal errors raise.
[[nodiscard]] bool ended_by_engine(RunEnd end) noexcept;

// True in the program the supervisor started: it runs the shell itself. Asked first.
[[nodiscard]] bool in_supervised_shell();

// Starts this program again as the shell, and again as the policy says; returns how the last
// run ended. Runs `shell` in this process and returns its result when no child can be
// started. SIGTERM, SIGINT and SIGHUP reach the running shell; once one came, the shell is
// not started again. Call while no other thread changes the environment.
[[nodiscard]] RunEnd supervise(const std::function<int()>& shell);

// Ends this process as `end` says: with the exit status, or by the same signal (without a
// core file: the child that died wrote its own).
[[noreturn]] void end_as(RunEnd end);

}  // namespace brindel::gtk
