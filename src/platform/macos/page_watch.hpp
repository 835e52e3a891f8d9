#pragma once
// The page's life in the main window, driven by the core's machine (core/page_life.hpp):
// the app page comes back after its page process ended, after a load failed for want of
// the server or the network or for the server's certificate, and after the app page's load
// was sent to a page of another site the window does not show, on the back-off's schedule
// and at once when the network comes back; a page that stops answering is restarted by Cmd+R, or by the shell once it stayed
// so. WebKit's public API tells nothing of a page that stops answering, so the probe (a
// trivial script run in the page every round, as on every platform) is the only watch.
// What the bar above the page says comes from the machine too. Main thread only.
// Objective-C++ only.
#include <objc/objc.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/page_life.hpp"
#include "core/page_notice.hpp"

@class NSError;
@class WKWebView;

namespace brindel::platform::macos {

// A failed load, as the web view reports it: someone's decision (a cancelled load, a policy
// refusal, a download, the end of the page's process, which is reported on its own) rather
// than a fault worth retrying.
[[nodiscard]] bool deliberate_failure(std::string_view domain, long code) noexcept;

// The navigation policy refused where the load led (a redirect to a page the window does not
// show).
[[nodiscard]] bool refused_failure(std::string_view domain, long code) noexcept;

// What a failed load says of the server's certificate, when it was the certificate that
// failed it. Foundation's codes tell an issuer nobody trusts and the dates apart, not
// another name from a certificate that is untrusted otherwise.
[[nodiscard]] std::optional<notices::CertificateTrouble> certificate_failure(std::string_view domain,
                                                                             long code) noexcept;

// What the watch needs of the window.
class WatchHost {
 public:
  virtual ~WatchHost() = default;
  // The web view the page lives in; nil once there is none.
  [[nodiscard]] virtual WKWebView* page_view() = 0;
  // Replaces the web view by a new one, with a page process of its own, that loads `uri`.
  // The watch calls it only from the main queue, never from inside an engine callback.
  virtual void restart_page(const std::string& uri) = 0;
  // Answers the page's open dialog as cancelled.
  virtual void close_dialogs() = 0;
  // Hands `uri` to the system's browser: the user chose it on the bar.
  virtual void open_in_browser(const std::string& uri);
  // The page load's further dialogs are answered at once.
  virtual void stop_dialogs() = 0;
  // What the bar above the page says; nothing hides it.
  virtual void show_notice(const std::optional<notices::PageNotice>& notice) = 0;
};

class PageWatch : public std::enable_shared_from_this<PageWatch> {
 public:
  using Clock = page_life::Clock;
  using Now = std::function<Clock::time_point()>;

  PageWatch(WatchHost& host, std::string app_page, Now now = &Clock::now);
  ~PageWatch();
  PageWatch(const PageWatch&) = delete;
  PageWatch& operator=(const PageWatch&) = delete;

  // Starts the probe rounds and the network watch; once, while a shared_ptr holds this.
  void start();

  // The navigation delegate's reports, for the main frame.
  void load_started() noexcept;
  void load_committed() noexcept;
  void load_finished() noexcept;
  void load_failed(NSError* error) noexcept;
  void process_ended() noexcept;
  // The network became usable again (or changed while usable).
  void network_available() noexcept;

  // The user asks for a reload: Cmd+R, the View menu.
  void reload(bool bypass_cache) noexcept;
  // The user chose the bar's button: a reload, or the page the app page led to opened in
  // the browser.
  void notice_action() noexcept;
  // The user closed the bar.
  void notice_dismissed() noexcept;
  // The page asks for a script dialog; one of the user's is open, or no longer is.
  void dialog_requested(bool leave_page) noexcept;
  void dialog_open(bool open) noexcept;

  [[nodiscard]] const page_life::PageLife& life() const noexcept { return life_; }

 private:
  template <class F>
  void report(F&& event) noexcept;
  void perform(page_life::Step step);
  void refresh();
  void arm_tick();
  void arm_probe_round();
  void probe_round();
  void watch_network();

  WatchHost& host_;
  Now now_;
  page_life::PageLife life_;
  // A tick armed earlier than the latest one does nothing when it fires.
  unsigned tick_generation_ = 0;
  bool started_ = false;
  // The network monitor (nw_path_monitor_t), owned; nil until started.
  id network_ = nil;
};

}  // namespace brindel::platform::macos
