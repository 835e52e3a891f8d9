// The shell runs in a child of the program the user started, which starts it again when the
// web engine ended it.
//
// The engine ends the whole process (g_error, SIGTRAP) when a page's process dies before it
// has reported itself: killed within a few tens of milliseconds of its launch, or unable to
// start at all. Nothing outside the engine can catch that, so the program the user starts is
// a small one that runs the shell, waits, and starts it once more, within a bound, when the
// engine ended it. Every other ending is passed on as it is.
#pragma once

#include <chrono>
#include <string>

namespace brindel::start {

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

// Runs the program `shell` with `argv` (argv[0] included, so the shell keeps the name it was
// started by), and again as the policy says; returns how the last run ended. SIGTERM, SIGINT
// and SIGHUP reach the running shell; once one came, the shell is not started again.
[[nodiscard]] RunEnd supervise(const std::string& shell, char* const argv[]);

// Ends this process as `end` says: with the exit status, or by the same signal (without a
// core file: the child that died wrote its own).
[[noreturn]] void end_as(RunEnd end);

}  // namespace brindel::start
