/*
 * Decides from stored times and flags whether a dialog may appear; each Show sets a flag that
 * refuses further requests until it is cleared.
 */
#include "core/dialog_allowance.hpp"

namespace brindel::dialogs {

void ScriptDialogAllowance::page_loaded() noexcept {
  run_ = 0;
  last_answered_.reset();
  stopped_ = false;
  // A dialog still showing belongs to the page that went; its answer must not count here.
  showing_ = false;
}

Decision ScriptDialogAllowance::request(Clock::time_point now) noexcept {
  if (stopped_ || showing_) return Decision::AnswerAtOnce;
  const bool in_a_row = last_answered_ && now - *last_answered_ < policy_.gap;
  // With the default policy, a dialog asked for 9 s after the last answer extends the run, while
  // one at exactly 10 s restarts it at 1. A third in a row makes run_ 3 and sets stopped_.
  run_ = in_a_row ? run_ + 1 : 1;
  if (run_ > policy_.in_a_row) {
    stopped_ = true;
    return Decision::AnswerAtOnce;
  }
  showing_ = true;
  return Decision::Show;
}

void ScriptDialogAllowance::answered(Clock::time_point now) noexcept {
  if (!showing_) return;
  showing_ = false;
  last_answered_ = now;
}

Decision PrintAllowance::request(Clock::time_point now) noexcept {
  if (open_ || !input_ || now < *input_ || now - *input_ > policy_.activation) {
    return Decision::AnswerAtOnce;
  }
  input_.reset();
  open_ = true;
  return Decision::Show;
}

}  // namespace brindel::dialogs
