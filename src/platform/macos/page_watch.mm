#include "platform/macos/page_watch.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "core/guard.hpp"
#include "core/open_in_browser.hpp"
#include "core/url/url.hpp"
#include "platform/macos/cocoa_text.hpp"
#include "platform/macos/sdk.hpp"

namespace brindel::platform::macos {
namespace {

using page_life::Step;

// The probe: any script at all. A page whose script thread is stuck never answers it.
constexpr std::string_view kProbeScript = "0";

dispatch_time_t after(std::chrono::nanoseconds wait) {
  return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(std::max(wait.count(), std::int64_t{0})));
}

}  // namespace

bool deliberate_failure(std::string_view domain, long code) noexcept {
  // NSURLErrorCancelled: a load another one replaced, or one the shell stopped.
  if (domain == "NSURLErrorDomain") return code == -999;
  // WebKitErrorCannotShowMIMEType, ...CannotShowURL, ...FrameLoadInterruptedByPolicyChange
  // (a refused navigation, a download), ...CannotUseRestrictedPort, and a plug-in's own load.
  if (domain == "WebKitErrorDomain") return (code >= 100 && code <= 103) || code == 204;
  // WKErrorWebContentProcessTerminated and WKErrorWebViewInvalidated: the page's process
  // ended (reported on its own) or the web view went.
  if (domain == "WKErrorDomain") return code == 2 || code == 3;
  return false;
}

bool refused_failure(std::string_view domain, long code) noexcept {
  // WebKitErrorFrameLoadInterruptedByPolicyChange.
  return domain == "WebKitErrorDomain" && code == 102;
}

std::optional<notices::CertificateTrouble> certificate_failure(std::string_view domain, long code) noexcept {
  if (domain != "NSURLErrorDomain") return std::nullopt;
  notices::CertificateTrouble trouble;
  switch (code) {
    case -1201:  // NSURLErrorServerCertificateHasBadDate
      trouble.expired = true;
      break;
    case -1202:  // NSURLErrorServerCertificateUntrusted: another name, or an issuer not trusted
      trouble.other = true;
      break;
    case -1203:  // NSURLErrorServerCertificateHasUnknownRoot
      trouble.unknown_issuer = true;
      break;
    case -1204:  // NSURLErrorServerCertificateNotYetValid
      trouble.not_yet_valid = true;
      break;
    default:
      return std::nullopt;
  }
  return trouble;
}

void WatchHost::open_in_browser(const std::string& uri) {
  if (const auto url = url::parse(uri)) brindel::open_in_browser(*url);
}

PageWatch::PageWatch(WatchHost& host, std::string app_page, Now now)
    : host_(host),
      now_(std::move(now)),
      life_(std::move(app_page), {}, page_life::FailedLoad::ShowsNothing) {}

PageWatch::~PageWatch() {
  if (network_ != nil) {
    nw_path_monitor_cancel(static_cast<nw_path_monitor_t>(network_));
    [network_ release];
  }
}

void PageWatch::start() {
  if (started_) return;
  started_ = true;
  arm_probe_round();
  watch_network();
}

template <class F>
void PageWatch::report(F&& event) noexcept {
  guarded([&] {
    perform(event());
    refresh();
  });
}

void PageWatch::load_started() noexcept {
  report([&] {
    return life_.load_changed(now_(), page_life::Load::Started, text_of([[host_.page_view() URL] absoluteString]));
  });
}

void PageWatch::load_committed() noexcept {
  report([&] { return life_.load_changed(now_(), page_life::Load::Committed); });
}

void PageWatch::load_finished() noexcept {
  report([&] { return life_.load_changed(now_(), page_life::Load::Finished); });
}

void PageWatch::load_failed(NSError* error) noexcept {
  report([&] {
    page_life::Failure failure;
    const std::string domain = error != nil ? text_of([error domain]) : std::string();
    const long code = error != nil ? static_cast<long>([error code]) : 0;
    failure.deliberate = error == nil || deliberate_failure(domain, code);
    failure.refused = error != nil && refused_failure(domain, code);
    if (error != nil) failure.certificate = certificate_failure(domain, code);
    if (error != nil) failure.message = text_of([error localizedDescription]);
    std::string failing;
    if (error != nil) {
      NSURL* url = [[error userInfo] objectForKey:NSURLErrorFailingURLErrorKey];
      failing = text_of([url absoluteString]);
    }
    if (failing.empty()) failing = text_of([[host_.page_view() URL] absoluteString]);
    return life_.load_failed(now_(), failing, failure);
  });
}

void PageWatch::process_ended() noexcept {
  // The public API does not say why it ended (a crash, the memory limit): a crash it is.
  report([&] {
    return life_.process_ended(now_(), page_life::Ended::Crashed,
                               text_of([[host_.page_view() URL] absoluteString]));
  });
}

void PageWatch::network_available() noexcept {
  report([&] { return life_.network_available(now_()); });
}

void PageWatch::reload(bool bypass_cache) noexcept {
  report([&] { return life_.reload(now_(), bypass_cache); });
}

void PageWatch::notice_action() noexcept {
  report([&] { return life_.notice_action(now_()); });
}

void PageWatch::notice_dismissed() noexcept {
  report([&] {
    life_.notice_dismissed();
    return Step{};
  });
}

void PageWatch::dialog_requested(bool leave_page) noexcept {
  report([&] { return life_.dialog_requested(now_(), leave_page); });
}

void PageWatch::dialog_open(bool open) noexcept {
  guarded([&] { life_.dialog_open(now_(), open); });
}

void PageWatch::perform(Step step) {
  if (step.close_dialogs) host_.close_dialogs();
  if (step.stop_dialogs) host_.stop_dialogs();
  WKWebView* view = host_.page_view();
  switch (step.action) {
    case Step::Do::Nothing:
      break;
    case Step::Do::Load: {
      NSString* text = ns_string(step.uri);
      NSURL* url = text != nil ? [NSURL URLWithString:text] : nil;
      if (view != nil && url != nil) [view loadRequest:[NSURLRequest requestWithURL:url]];
      break;
    }
    case Step::Do::Reload:
      [view reload];
      break;
    case Step::Do::ReloadBypassingCache:
      [view reloadFromOrigin];
      break;
    case Step::Do::Restart: {
      // Not from inside the engine's callback that brought it here.
      const std::weak_ptr<PageWatch> weak = weak_from_this();
      const std::string uri = step.uri;
      dispatch_async(dispatch_get_main_queue(), ^{
        if (const auto self = weak.lock()) guarded([&] { self->host_.restart_page(uri); });
      });
      break;
    }
    case Step::Do::OpenInBrowser:
      host_.open_in_browser(step.uri);
      break;
  }
}

void PageWatch::refresh() {
  host_.show_notice(life_.notice(now_()));
  arm_tick();
}

void PageWatch::arm_tick() {
  const unsigned generation = ++tick_generation_;
  const Clock::time_point now = now_();
  const auto next = life_.next_tick(now);
  if (!next) return;
  const std::weak_ptr<PageWatch> weak = weak_from_this();
  dispatch_after(after(*next - now), dispatch_get_main_queue(), ^{
    const auto self = weak.lock();
    if (!self || self->tick_generation_ != generation) return;
    self->report([&] { return self->life_.tick(self->now_()); });
  });
}

void PageWatch::arm_probe_round() {
  const std::weak_ptr<PageWatch> weak = weak_from_this();
  dispatch_after(after(page_life::kProbeRound), dispatch_get_main_queue(), ^{
    if (const auto self = weak.lock()) {
      self->probe_round();
      self->arm_probe_round();
    }
  });
}

void PageWatch::probe_round() {
  report([&] {
    const page_life::ProbeRound round = life_.probe_round(now_());
    if (round.send) {
      const unsigned probe = *round.send;
      const std::weak_ptr<PageWatch> weak = weak_from_this();
      // The answer, or the error of a page that went: either way the page is not hung.
      [host_.page_view() evaluateJavaScript:ns_string(kProbeScript)
                          completionHandler:^(id result, NSError* error) {
                            (void)result;
                            (void)error;
                            if (const auto self = weak.lock()) {
                              self->report([&] { return self->life_.probe_answered(self->now_(), probe); });
                            }
                          }];
    }
    return round.step;
  });
}

void PageWatch::watch_network() {
  nw_path_monitor_t monitor = nw_path_monitor_create();
  if (monitor == nil) return;
  const std::weak_ptr<PageWatch> weak = weak_from_this();
  // The first report is how things stand at the start, not a change.
  __block bool first = true;
  nw_path_monitor_set_update_handler(monitor, ^(nw_path_t path) {
    const bool initial = std::exchange(first, false);
    if (initial || nw_path_get_status(path) != nw_path_status_satisfied) return;
    if (const auto self = weak.lock()) self->network_available();
  });
  nw_path_monitor_set_queue(monitor, dispatch_get_main_queue());
  nw_path_monitor_start(monitor);
  network_ = monitor;
}

}  // namespace brindel::platform::macos
