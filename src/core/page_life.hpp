#pragma once
// The life of the page in the main window, from the shell's side: it loads, it cannot be
// reached, its process ends, it stops answering, it is restarted. One state machine for all
// of them, since they meet: a reload of a page that stopped answering must restart it, a
// page due to come back must not count as hung, a dialog the page waits on pauses the
// watch. Pure: the backend reports what the engine says, with the time, and carries out the
// step it gets back; tables drive it in the tests.
//
// The app page comes back by itself after its process died, after a load failed for want
// of the server or the network or for its server's certificate, and after loading it led
// to a page the window does not show (a network's sign-in page), on the back-off's
// schedule, at once when the network returns. A page that stops answering is restarted by F5, or by the shell once it has not
// answered for `kRestartUnresponsiveAfter`. What the bar above the page says follows from
// the state: `notice`.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/page_notice.hpp"
#include "core/retry_backoff.hpp"

namespace brindel::page_life {

using Clock = std::chrono::steady_clock;

// How long a page may stay unresponsive before the shell restarts it: long enough for a
// busy page to finish what it is doing, short enough that nobody gives up on the window.
inline constexpr std::chrono::seconds kRestartUnresponsiveAfter{30};
// The engine notices a hung page only while it waits for it (input, a reload), so a probe,
// a trivial script run in the page every round, notices one that hangs while nobody uses
// it. A probe is overdue a little before the next round, since the rounds of a timer in
// whole seconds drift: a page that hangs is noticed within two rounds.
inline constexpr std::chrono::seconds kProbeRound{10};
inline constexpr std::chrono::seconds kProbeOverdue{8};

enum class Ended {
  Crashed,
  // The engine ended it for using more memory than allowed.
  ExceededMemory,
  // The shell ended it itself (a restart), which brings no retry of its own.
  ByShell,
};

enum class Load { Started, Committed, Finished };

// What the engine puts in place of a page that failed to load. WebKitGTK loads an error text
// of its own, in a load a retry must not be started under; WKWebView loads nothing and
// leaves what was there.
enum class FailedLoad { ShowsErrorText, ShowsNothing };

struct Failure {
  Failure() = default;
  Failure(bool deliberate_, std::string message_) : deliberate(deliberate_), message(std::move(message_)) {}

  // Someone's decision rather than a fault (a cancelled load, a policy refusal, a
  // download): nothing to retry, and the engine shows no error text.
  bool deliberate = false;
  // The engine's words for it.
  std::string message;
  // The shell's navigation policy refused the page the load led to (the failing URI): a
  // redirect to a page the window does not show. Deliberate too: no error text follows.
  bool refused = false;
  // The server's certificate was refused, and why.
  std::optional<notices::CertificateTrouble> certificate;
};

// What the backend does now.
struct Step {
  enum class Do {
    Nothing,
    // Load `uri` in the main frame.
    Load,
    Reload,
    ReloadBypassingCache,
    // End the page's process and load the app page in a new one. Never from inside an
    // engine callback that waits for an answer: the backend runs it once that returned.
    Restart,
    // Hand `uri` to the system's browser: the user asked for it with the bar's button.
    OpenInBrowser,
  };
  Do action = Do::Nothing;
  std::string uri;
  // Answer the page's open dialog (script or print) as cancelled.
  bool close_dialogs = false;
  // The page load's further script dialogs are answered at once: the user has left it.
  bool stop_dialogs = false;
};

// What the probe round asks of the backend.
struct ProbeRound {
  // Run the probe script; its answer (or error) goes to `probe_answered` with this id.
  std::optional<unsigned> send;
  Step step;
};

class PageLife {
 public:
  // `app_page` is the page the window starts at and comes back to; only pages of its
  // origin are retried: others are the user's to reload, as in a browser.
  explicit PageLife(std::string app_page, RetryBackoff::Policy backoff = {},
                    FailedLoad failed_load = FailedLoad::ShowsErrorText);

  // The engine's reports.
  Step process_ended(Clock::time_point now, Ended how, std::string_view shown_uri);
  Step load_failed(Clock::time_point now, std::string_view failing_uri, const Failure& failure);
  // `uri` is what the web view shows as the event comes: for Started, the page the load is
  // for.
  Step load_changed(Clock::time_point now, Load event, std::string_view uri = {});
  Step network_available(Clock::time_point now);
  Step engine_responsive(Clock::time_point now, bool responsive);

  // The user asks for a reload (F5, Ctrl+R).
  Step reload(Clock::time_point now, bool bypass_cache);
  // The user chose the bar's button: a reload, or the page the app page led to opened in
  // the browser.
  Step notice_action(Clock::time_point now);
  // The page asks for a script dialog; `leave_page` for the leave-page question.
  Step dialog_requested(Clock::time_point now, bool leave_page);
  // A dialog of the page waits for the user (or no longer does): a page waiting on the
  // user is not hung.
  void dialog_open(Clock::time_point now, bool open);

  // Every kProbeRound.
  ProbeRound probe_round(Clock::time_point now);
  Step probe_answered(Clock::time_point now, unsigned id);

  // Runs what is due at `now`: a retry, or the restart of a page that stayed unresponsive.
  Step tick(Clock::time_point now);
  // When `tick` should run next (a retry, a restart, or the next second of a countdown the
  // bar shows); nothing while nothing waits.
  [[nodiscard]] std::optional<Clock::time_point> next_tick(Clock::time_point now) const;

  // What the bar says now; nothing while it is hidden.
  [[nodiscard]] std::optional<notices::PageNotice> notice(Clock::time_point now) const;
  [[nodiscard]] std::optional<notices::PageProblem> problem() const noexcept;
  // The user closed the bar (only a notice without an action can be closed).
  void notice_dismissed() noexcept;

  [[nodiscard]] bool unresponsive() const noexcept { return unresponsive_since_.has_value(); }
  [[nodiscard]] bool retry_due() const noexcept { return retry_.has_value(); }
  [[nodiscard]] const std::string& app_page() const noexcept { return app_page_; }

 private:
  struct Retry {
    std::string uri;
    RetryBackoff::Delay delay{};
    // Set once the wait runs: after a failed load, only once the engine's error text is up,
    // since a load started before would be replaced by it.
    std::optional<Clock::time_point> due;
  };
  // After a failed load the engine loads its error text in a load of its own.
  enum class ErrorText { None, Due, Loading };

  bool is_app_page(std::string_view uri) const;
  bool sent_away(std::string_view failing_uri) const;
  void schedule_retry(Clock::time_point now, std::string uri);
  void start_retry_wait(Clock::time_point now);
  Step retry_now();
  Step update_responsiveness(Clock::time_point now);
  void forget_responsiveness() noexcept;
  Step restart(bool by_user);
  void show(notices::PageProblem problem, std::string reason = {});
  void hide() noexcept;

  std::string app_page_;
  std::string app_origin_;
  RetryBackoff backoff_;
  FailedLoad failed_load_;
  std::optional<Retry> retry_;
  ErrorText error_text_ = ErrorText::None;
  // The main frame's load under way, as it started.
  std::string loading_;
  // The load under way failed without an error text: its end is no page that came up.
  bool failed_quietly_ = false;

  bool engine_unresponsive_ = false;
  bool probe_overdue_ = false;
  std::optional<Clock::time_point> probe_sent_;
  unsigned probe_id_ = 0;  // answers to an older probe are dropped
  bool committed_ = false;  // the current process shows a document
  bool dialog_open_ = false;
  // The process ended for its memory, and the page has not come back yet.
  bool ended_for_memory_ = false;
  std::optional<Clock::time_point> unresponsive_since_;
  // The user asked for a reload that the page has not started yet.
  bool reload_pending_ = false;

  std::optional<notices::PageProblem> problem_;
  std::string reason_;
  // Where the app page led, while the bar offers to open it in the browser.
  std::string sent_to_;
};

}  // namespace brindel::page_life
