#pragma once
// The bar above the page that says, in the shell's own controls, why the chat is not there
// and when it comes back: the shell carries no page of its own, and the web view shows
// nothing in a failed page's place. Its one button does what Cmd+R does; a notice without
// one can be closed. Main thread only. Objective-C++ only.
#include <functional>
#include <optional>

#include "core/page_notice.hpp"

@class NSButton;
@class NSTextField;
@class NSView;
@class BrindelPageBarActions;

namespace brindel::platform::macos {

class PageBar {
 public:
  struct Actions {
    // The notice's action ("Try now", "Restart now", "Open in browser").
    std::function<void()> act;
    // The user closed a notice that has no action.
    std::function<void()> dismiss;
  };

  // The bar's height while it shows, in points.
  static constexpr double kHeight = 36;

  explicit PageBar(Actions actions);
  ~PageBar();
  PageBar(const PageBar&) = delete;
  PageBar& operator=(const PageBar&) = delete;

  // The bar's view, hidden until there is something to say. Whoever holds it sets its frame
  // and then calls lay_out().
  [[nodiscard]] NSView* view() const noexcept { return view_; }
  // Shows the notice, or hides the bar for nothing.
  void show(const std::optional<notices::PageNotice>& notice);
  [[nodiscard]] bool shown() const noexcept { return shown_; }
  // Places the texts and the button within the bar's frame: the button at the right end,
  // the detail cut short with an ellipsis where the window is narrow (its tooltip has it
  // all).
  void lay_out();

  // Called by the buttons.
  void acted() const;
  void dismissed() const;

 private:
  Actions actions_;
  NSView* view_ = nullptr;
  NSTextField* headline_ = nullptr;
  NSTextField* detail_ = nullptr;
  NSButton* action_ = nullptr;
  NSButton* close_ = nullptr;
  BrindelPageBarActions* target_ = nullptr;
  bool shown_ = false;
};

}  // namespace brindel::platform::macos
