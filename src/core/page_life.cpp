#include "core/page_life.hpp"

#include <algorithm>
#include <utility>

#include "core/i18n.hpp"
#include "core/url/url.hpp"

namespace brindel::page_life {
namespace {

std::string origin_of(std::string_view uri) {
  const auto parsed = url::parse(uri);
  return parsed ? parsed->origin() : std::string();
}

// Whole seconds left until `when`, rounded up, as a countdown shows them.
std::chrono::seconds seconds_until(Clock::time_point when, Clock::time_point now) {
  return std::chrono::ceil<std::chrono::seconds>(when - now);
}

// The moment a countdown to `when` next shows another number.
Clock::time_point next_second(Clock::time_point when, Clock::time_point now) {
  const auto left = seconds_until(when, now);
  if (left.count() <= 0) return now;
  return when - (left - std::chrono::seconds(1));
}

Step with_dialogs_closed(Step step) {
  step.close_dialogs = true;
  return step;
}

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

// Problems whose bar counts down to the next attempt at the page.
bool retried(std::optional<notices::PageProblem> problem) {
  using notices::PageProblem;
  return problem == PageProblem::CannotReach || problem == PageProblem::Insecure ||
         problem == PageProblem::SentElsewhere || problem == PageProblem::ProcessEnded;
}

// Where a page the app page led to is, as the bar names it; empty for an address no
// browser opens (the bar then offers no button for it).
std::string browser_address(const Result<url::Url>& url) {
  if (!url || !url->host() || url->host()->empty() || url->has_credentials()) return {};
  if (url->scheme() != "http" && url->scheme() != "https") return {};
  return url->host_with_port();
}

}  // namespace

PageLife::PageLife(std::string app_page, RetryBackoff::Policy backoff, FailedLoad failed_load)
    : app_page_(std::move(app_page)),
      app_origin_(origin_of(app_page_)),
      backoff_(backoff),
      failed_load_(failed_load) {}

Step PageLife::process_ended(Clock::time_point now, Ended how, std::string_view shown_uri) {
  if (how == Ended::ByShell) return {};
  forget_responsiveness();
  error_text_ = ErrorText::None;  // nothing is shown in the ended process's place
  schedule_retry(now, shown_uri.empty() ? app_page_ : std::string(shown_uri));
  start_retry_wait(now);
  show(notices::PageProblem::ProcessEnded, how == Ended::ExceededMemory ? i18n::tr("It used more memory than allowed") : "");
  ended_for_memory_ = how == Ended::ExceededMemory;
  return with_dialogs_closed({});
}

bool PageLife::is_app_page(std::string_view uri) const {
  return !uri.empty() && without_fragment(uri) == without_fragment(app_page_);
}

// A load of the app page itself that the policy stopped on another origin: the server (or
// a network in between) sent it there. Other pages of the app that lead elsewhere are the
// app's own business, and trying them again could repeat whatever they do.
bool PageLife::sent_away(std::string_view failing_uri) const {
  return is_app_page(loading_) && !app_origin_.empty() && origin_of(failing_uri) != app_origin_;
}

Step PageLife::load_failed(Clock::time_point now, std::string_view failing_uri, const Failure& failure) {
  if (failure.refused && sent_away(failing_uri)) {
    // No engine shows an error text for a refusal: the wait starts now.
    error_text_ = ErrorText::None;
    failed_quietly_ = true;
    reload_pending_ = false;
    schedule_retry(now, loading_);
    start_retry_wait(now);
    const auto target = url::parse(failing_uri);
    const std::string where = browser_address(target);
    show(notices::PageProblem::SentElsewhere, where);
    sent_to_ = where.empty() ? std::string() : target->href();
    return {};
  }
  if (failure.deliberate || failure.refused || failing_uri.empty()) return {};
  const bool error_text = failed_load_ == FailedLoad::ShowsErrorText;
  if (error_text) error_text_ = ErrorText::Due;
  reload_pending_ = false;
  if (!app_origin_.empty() && origin_of(failing_uri) == app_origin_) {
    schedule_retry(now, std::string(failing_uri));
    // Nothing loads in the failed page's place, so the wait runs from now.
    if (!error_text) start_retry_wait(now);
    if (failure.certificate) {
      const auto url = url::parse(failing_uri);
      show(notices::PageProblem::Insecure,
           notices::certificate_reason(*failure.certificate, url ? url->host_with_port() : std::string(failing_uri)));
    } else {
      show(notices::PageProblem::CannotReach, failure.message);
    }
  }
  return {};
}

Step PageLife::load_changed(Clock::time_point now, Load event, std::string_view uri) {
  switch (event) {
    case Load::Started:
      reload_pending_ = false;
      failed_quietly_ = false;
      loading_ = uri;
      if (error_text_ == ErrorText::Due) error_text_ = ErrorText::Loading;
      break;
    case Load::Committed:
      committed_ = true;
      break;
    case Load::Finished:
      if (error_text_ == ErrorText::Loading) {
        error_text_ = ErrorText::None;
        start_retry_wait(now);
      } else if (failed_quietly_) {
        failed_quietly_ = false;  // the end of the load that failed: no page came up
      } else if (error_text_ == ErrorText::None) {
        backoff_.page_up(now);
        if (!retry_ && retried(problem_)) {
          // A page ended for its memory is back within a second: the bar says what happened
          // until the user closes it.
          if (problem_ == notices::PageProblem::ProcessEnded && ended_for_memory_) {
            show(notices::PageProblem::RestartedForMemory);
          } else {
            hide();
          }
          ended_for_memory_ = false;
        }
      }
      break;
  }
  return {};
}

Step PageLife::network_available(Clock::time_point) {
  if (!retry_) return {};
  if (error_text_ == ErrorText::None) return retry_now();
  retry_->delay = RetryBackoff::Delay{0};  // as soon as the error text is up
  return {};
}

Step PageLife::engine_responsive(Clock::time_point now, bool responsive) {
  engine_unresponsive_ = !responsive;
  return update_responsiveness(now);
}

Step PageLife::reload(Clock::time_point, bool bypass_cache) {
  if (problem_ == notices::PageProblem::Restarted || problem_ == notices::PageProblem::RestartedForMemory) hide();
  Step step;
  if (unresponsive_since_) {
    step = restart(true);  // a reload would wait behind the page's own script
  } else if (retry_ && error_text_ == ErrorText::None) {
    step = retry_now();  // the page due to come back, not the error text
  } else {
    // Should the page not start it, the engine soon calls it unresponsive.
    reload_pending_ = true;
    step.action = bypass_cache ? Step::Do::ReloadBypassingCache : Step::Do::Reload;
  }
  step.close_dialogs = true;
  // The user is leaving this page load: whatever it still asks is answered at once.
  step.stop_dialogs = true;
  return step;
}

Step PageLife::notice_action(Clock::time_point now) {
  if (problem_ == notices::PageProblem::SentElsewhere && !sent_to_.empty()) {
    return Step{Step::Do::OpenInBrowser, sent_to_};
  }
  return reload(now, false);
}

Step PageLife::dialog_requested(Clock::time_point, bool leave_page) {
  // A reload the user asked for waits behind the page's script, which asks for dialogs
  // instead of letting the reload start: a loop.
  if (reload_pending_ && !leave_page) return restart(true);
  return {};
}

void PageLife::dialog_open(Clock::time_point now, bool open) {
  dialog_open_ = open;
  // The wait for an answer starts over once the user has answered.
  if (!open && probe_sent_) probe_sent_ = now;
}

ProbeRound PageLife::probe_round(Clock::time_point now) {
  if (!committed_) return {};
  if (dialog_open_) {
    if (probe_sent_) probe_sent_ = now;
    return {};
  }
  if (probe_sent_) {
    if (!probe_overdue_ && now - *probe_sent_ >= kProbeOverdue) {
      probe_overdue_ = true;
      return {std::nullopt, update_responsiveness(now)};
    }
    return {};
  }
  probe_sent_ = now;
  return {++probe_id_, {}};
}

Step PageLife::probe_answered(Clock::time_point now, unsigned id) {
  if (id != probe_id_) return {};
  // The answer, or the error of a page that went: either way it is not hung.
  probe_sent_.reset();
  if (!probe_overdue_) return {};
  probe_overdue_ = false;
  return update_responsiveness(now);
}

Step PageLife::tick(Clock::time_point now) {
  if (retry_ && retry_->due && now >= *retry_->due) return retry_now();
  if (unresponsive_since_ && now - *unresponsive_since_ >= kRestartUnresponsiveAfter) return restart(false);
  return {};
}

std::optional<Clock::time_point> PageLife::next_tick(Clock::time_point now) const {
  std::optional<Clock::time_point> next;
  const auto sooner = [&next](Clock::time_point when) { next = next ? std::min(*next, when) : when; };
  if (retry_ && retry_->due) {
    sooner(*retry_->due);
    if (retried(problem_)) sooner(next_second(*retry_->due, now));
  }
  if (unresponsive_since_) {
    const auto restart_at = *unresponsive_since_ + kRestartUnresponsiveAfter;
    sooner(restart_at);
    if (problem_ == notices::PageProblem::NotResponding) sooner(next_second(restart_at, now));
  }
  return next;
}

std::optional<notices::PageNotice> PageLife::notice(Clock::time_point now) const {
  if (!problem_) return std::nullopt;
  using notices::PageProblem;
  std::optional<std::chrono::seconds> left;
  switch (*problem_) {
    case PageProblem::CannotReach:
    case PageProblem::Insecure:
    case PageProblem::SentElsewhere:
    case PageProblem::ProcessEnded:
      if (retry_ && retry_->due) {
        left = seconds_until(*retry_->due, now);
      } else if (retry_) {
        // The engine's error text is still loading; the wait starts after it.
        left = std::chrono::ceil<std::chrono::seconds>(retry_->delay);
      }
      break;
    case PageProblem::NotResponding:
      if (unresponsive_since_) left = seconds_until(*unresponsive_since_ + kRestartUnresponsiveAfter, now);
      break;
    case PageProblem::Restarted:
    case PageProblem::RestartedForMemory:
      break;
  }
  return notices::compose(*problem_, reason_, left);
}

std::optional<notices::PageProblem> PageLife::problem() const noexcept { return problem_; }

void PageLife::notice_dismissed() noexcept { hide(); }

void PageLife::schedule_retry(Clock::time_point now, std::string uri) {
  if (retry_) return;  // one failure, one attempt
  retry_ = Retry{std::move(uri), backoff_.failed(now), std::nullopt};
}

void PageLife::start_retry_wait(Clock::time_point now) {
  if (retry_ && !retry_->due) retry_->due = now + retry_->delay;
}

Step PageLife::retry_now() {
  if (!retry_) return {};
  Step step{Step::Do::Load, std::move(retry_->uri)};
  retry_.reset();
  error_text_ = ErrorText::None;
  return step;
}

Step PageLife::update_responsiveness(Clock::time_point now) {
  const bool unresponsive = engine_unresponsive_ || probe_overdue_;
  if (unresponsive && !unresponsive_since_) {
    unresponsive_since_ = now;
    if (reload_pending_) return restart(true);  // the user asked already
    show(notices::PageProblem::NotResponding);
  } else if (!unresponsive && unresponsive_since_) {
    unresponsive_since_.reset();
    if (problem_ == notices::PageProblem::NotResponding) hide();
  }
  return {};
}

void PageLife::forget_responsiveness() noexcept {
  engine_unresponsive_ = false;
  probe_overdue_ = false;
  probe_sent_.reset();
  ++probe_id_;
  committed_ = false;
  unresponsive_since_.reset();
  reload_pending_ = false;
}

Step PageLife::restart(bool by_user) {
  retry_.reset();
  error_text_ = ErrorText::None;
  forget_responsiveness();
  if (by_user) {
    hide();
  } else {
    show(notices::PageProblem::Restarted);
  }
  Step step{Step::Do::Restart, app_page_};
  step.close_dialogs = true;
  return step;
}

void PageLife::show(notices::PageProblem problem, std::string reason) {
  problem_ = problem;
  reason_ = std::move(reason);
  sent_to_.clear();
}

void PageLife::hide() noexcept {
  problem_.reset();
  reason_.clear();
  sent_to_.clear();
}

}  // namespace brindel::page_life
