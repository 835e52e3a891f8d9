#pragma once
// What a page may put in front of the user: script dialogs (alert, confirm, prompt, the
// leave-page question) and the print dialog. A page that opens them in a loop, or without
// being asked, must never hold the user. Pure decisions over a caller-supplied clock, so
// tables can drive them.
#include <chrono>
#include <optional>

namespace brindel::dialogs {

using Clock = std::chrono::steady_clock;

enum class Decision {
  Show,
  // Answered at once without showing anything: an alert returns, a confirm is false, a
  // prompt is null, a leave-page question lets the page go.
  AnswerAtOnce,
};

// Script dialogs of one page load. A dialog counts as in a row with the one before when it
// is asked for within `gap` after that one was answered; once more than `in_a_row` would
// be shown in a row, that dialog and every later one of the same page load are answered
// at once. Answering them silently rather than offering to stop them (as browsers do)
// keeps a looping page from holding the user for even one more dialog, and a chat needs
// no rapid series of dialogs.
class ScriptDialogAllowance {
 public:
  struct Policy {
    unsigned in_a_row = 2;
    Clock::duration gap = std::chrono::seconds(10);
  };

  ScriptDialogAllowance() = default;
  explicit ScriptDialogAllowance(Policy policy) : policy_(policy) {}

  // A new document in the main frame: its dialogs start with a clean slate.
  void page_loaded() noexcept;

  // A dialog asks to be shown at `now`. A dialog asked for while another is showing is
  // answered at once: there is never more than one.
  [[nodiscard]] Decision request(Clock::time_point now) noexcept;

  // The dialog that was shown has been answered at `now`.
  void answered(Clock::time_point now) noexcept;

  // The user is done with this page load (a reload, a restart): whatever it still asks
  // is answered at once.
  void stop() noexcept { stopped_ = true; }

  [[nodiscard]] bool stopped() const noexcept { return stopped_; }
  [[nodiscard]] bool showing() const noexcept { return showing_; }

 private:
  Policy policy_{};
  unsigned run_ = 0;  // dialogs shown in the current run
  std::optional<Clock::time_point> last_answered_;
  bool showing_ = false;
  bool stopped_ = false;
};

// The print dialog. A page may open it only on a user's click or key (one that reached
// the page at most `activation` earlier and opened no print dialog yet), and never while
// one is open; every other request is refused without a word.
class PrintAllowance {
 public:
  struct Policy {
    // As long as browsers let a click or key count as the user asking.
    Clock::duration activation = std::chrono::seconds(5);
  };

  PrintAllowance() = default;
  explicit PrintAllowance(Policy policy) : policy_(policy) {}

  // A click or a key press reached the page at `now`.
  void user_input(Clock::time_point now) noexcept { input_ = now; }

  // The page asks for the print dialog at `now`. Allowing it uses up the user's input.
  [[nodiscard]] Decision request(Clock::time_point now) noexcept;

  // The print dialog allowed last is gone.
  void closed() noexcept { open_ = false; }

  [[nodiscard]] bool open() const noexcept { return open_; }

 private:
  Policy policy_{};
  std::optional<Clock::time_point> input_;
  bool open_ = false;
};

}  // namespace brindel::dialogs
