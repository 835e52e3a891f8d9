#pragma once
// The main window: an NSWindow holding the bar above the page and the WKWebView. The window
// is the host; each feature is an object of its own (the page's dialogs, the page's life,
// the bar, the user's presses), attached in create() in one place. Objective-C++ only.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/config.hpp"
#include "core/result.hpp"
#include "core/zoom.hpp"
#include "platform/macos/page_dialogs.hpp"
#include "platform/macos/page_watch.hpp"
#include "platform/macos/shell_input.hpp"
#include "platform/platform.hpp"

@class NSWindow;
@class WKWebView;
@class WKWebViewConfiguration;
@class BrindelWebViewDelegate;
@class BrindelWindowContent;

namespace brindel::platform::macos {

class PageBar;

class MacMainWindow final : public MainWindow,
                            public std::enable_shared_from_this<MacMainWindow>,
                            private DialogHost,
                            private WatchHost,
                            private InputHost {
 public:
  // Builds the window and its web view and starts loading the start page. Main thread.
  static Result<std::shared_ptr<MacMainWindow>> create(WindowSpec spec);
  ~MacMainWindow() override;
  MacMainWindow(const MacMainWindow&) = delete;
  MacMainWindow& operator=(const MacMainWindow&) = delete;

  // Any thread: each request is carried to the main queue.
  [[nodiscard]] std::optional<bool> is_focused() override;
  void request_attention() override;
  void set_badge_count(std::optional<std::int64_t> count) override;
  void unminimize() override;
  void show() override;
  void focus() override;
  void evaluate_script(std::string script) override;
  [[nodiscard]] std::string current_uri() override;

  // Hears every press of a key or a mouse button in the window, before anything acts on
  // it. Main thread.
  void set_user_input_listener(std::function<void()> listener);

  // Called by the delegates and the menu, on the main thread.
  void title_changed(const std::string& title);
  void uri_changed(std::string uri);
  void key_changed(bool key) { key_.store(key, std::memory_order_release); }
  [[nodiscard]] const WindowSpec& spec() const { return spec_; }
  [[nodiscard]] bool shows(WKWebView* view) const { return view != nil && view == web_view_; }
  [[nodiscard]] PageDialogs& dialogs() { return *dialogs_; }
  [[nodiscard]] PageWatch& watch() { return *watch_; }
  void reload_page(bool bypass_cache);
  void zoom(zoom::Step step) override;

 private:
  explicit MacMainWindow(WindowSpec spec);

  // Makes the web view that shows the page, with the delegates and observers attached.
  WKWebView* make_web_view();
  void detach_web_view();

  // DialogHost
  NSWindow* dialog_window() override { return window_; }
  std::string shown_uri() override;
  void dialog_requested() override;
  void dialog_open(bool open) override;
  // WatchHost
  WKWebView* page_view() override { return web_view_; }
  void restart_page(const std::string& uri) override;
  void close_dialogs() override;
  void stop_dialogs() override;
  void show_notice(const std::optional<notices::PageNotice>& notice) override;
  // InputHost
  NSWindow* input_window() override { return window_; }
  bool page_dialog_open() override;
  void user_pressed() override;
  void reload(bool bypass_cache) override { reload_page(bypass_cache); }
  void close_window() override;

  WindowSpec spec_;
  NSWindow* window_ = nullptr;
  BrindelWindowContent* content_ = nullptr;
  WKWebViewConfiguration* configuration_ = nullptr;
  WKWebView* web_view_ = nullptr;
  BrindelWebViewDelegate* delegate_ = nullptr;
  std::unique_ptr<PageBar> bar_;
  std::unique_ptr<PageDialogs> dialogs_;
  std::shared_ptr<PageWatch> watch_;
  std::unique_ptr<ShellInput> input_;
  std::function<void()> input_listener_;
  std::atomic<bool> key_{false};
  std::mutex uri_mutex_;
  std::string uri_;
};

}  // namespace brindel::platform::macos
