#pragma once
// The main window: an NSWindow whose content is a WKWebView. Objective-C++ only.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/config.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

@class NSWindow;
@class WKWebView;
@class BrindelWebViewDelegate;

namespace brindel::platform::macos {

class MacMainWindow final : public MainWindow, public std::enable_shared_from_this<MacMainWindow> {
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

  // Called by the delegates, on the main thread.
  void title_changed(const std::string& title);
  void uri_changed(std::string uri);
  void key_changed(bool key) { key_.store(key, std::memory_order_release); }
  [[nodiscard]] const WindowSpec& spec() const { return spec_; }

 private:
  explicit MacMainWindow(WindowSpec spec) : spec_(std::move(spec)) {}

  WindowSpec spec_;
  NSWindow* window_ = nullptr;
  WKWebView* web_view_ = nullptr;
  BrindelWebViewDelegate* delegate_ = nullptr;
  std::atomic<bool> key_{false};
  std::mutex uri_mutex_;
  std::string uri_;
};

}  // namespace brindel::platform::macos
