#pragma once
// The system's URL opener, started without the event loop ever waiting for it.
#include <functional>
#include <string>

namespace brindel::gtk {

// Why the opener did not do its work.
struct OpenerFailure {
  enum class Kind { Missing, NotExecutable, CannotStart, ReportedFailure } kind = Kind::CannotStart;
  // The system's words (CannotStart) or the exit status (ReportedFailure).
  std::string detail;
  // In words that follow the opener's path ("is missing"), for standard error.
  [[nodiscard]] std::string english() const;
};
using OpenerFailed = std::function<void(const OpenerFailure& failure)>;

// Main loop only. Starts `opener` with the one argument `url` (never through a shell),
// standard streams on the null device, and returns at once. The child is reaped from the
// main loop when it exits. `on_failure`, when given, hears of an opener that could not be
// started (at once) or that exited with a status other than 0 (when it exits, on the main
// loop); nothing else is done about a failed launch.
// `activation_token`, when not empty, is what lets the window the opener brings up come
// forward: the startup notification id (X11) or activation token (Wayland) a launch
// context made for the user's click, handed over as GIO's launchers do, in both
// XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID. Without one, the opener has neither.
void start_url_opener(const std::string& opener, const std::string& url, OpenerFailed on_failure = {},
                      const std::string& activation_token = {}) noexcept;

}  // namespace brindel::gtk
