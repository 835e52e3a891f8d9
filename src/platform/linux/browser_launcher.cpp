/*
 * Passes a link to the system's URL opener after two checks, the launch guard's and then the
 * length limit, and reports trouble as a shell notice. The guard, the notices and the told-once
 * flag sit in one State, which the failure callback holds weakly, so a failure that arrives after
 * the launcher is gone does nothing.
 */
#include "platform/linux/browser_launcher.hpp"

#include <cstdio>
#include <utility>

#include "core/open_in_browser.hpp"
#include "platform/linux/url_opener.hpp"

namespace brindel::gtk {

struct BrowserLauncher::State {
  std::string opener;
  std::weak_ptr<notifications::freedesktop::ShellNotices> notices;
  navigation::LaunchGuard guard;
  // A broken opener stays broken for every click: one notice says so.
  bool opener_trouble_told = false;

  void tell(std::string summary, std::string body) {
    if (auto shown = notices.lock()) shown->post(std::move(summary), std::move(body), nullptr);
  }

  void opener_failed(const std::string& why) {
    if (opener_trouble_told) return;
    opener_trouble_told = true;
    std::fprintf(stderr, "Brindel: links cannot open: the URL opener %s %s\n", opener.c_str(), why.c_str());
    tell("Links cannot open in your browser", "The system's URL opener " + opener + " " + why + ".");
  }
};

namespace {

// Rounds up, so a size just over a whole number of KB never reads as that number: 1024 bytes give
// 1 KB, 1025 give 2 KB.
std::string kib(std::size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

}  // namespace

BrowserLauncher::BrowserLauncher(std::string opener,
                                 std::shared_ptr<notifications::freedesktop::ShellNotices> notices)
    : state_(std::make_shared<State>()) {
  state_->opener = std::move(opener);
  state_->notices = notices;
}

void BrowserLauncher::open(const url::Url& url, const navigation::LaunchSource& source) {
  // Asked before the length check, so a refused launch posts no notice and over-long addresses
  // cannot raise more notices than the guard admits launches.
  if (!state_->guard.admit(source)) return;
  const std::string href(url.href());
  if (href.size() > kMaxOpenerUrlBytes) {
    state_->tell("A link was not opened", "Its address is " + kib(href.size()) +
                                              " long; your browser is given addresses of up to " +
                                              kib(kMaxOpenerUrlBytes) + ".");
    return;
  }
  std::weak_ptr<State> weak = state_;
  start_url_opener(state_->opener, href, [weak](const std::string& why) {
    if (auto state = weak.lock()) state->opener_failed(why);
  });
}

void BrowserLauncher::user_input() noexcept { state_->guard.user_input(); }

}  // namespace brindel::gtk
