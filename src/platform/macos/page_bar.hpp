#pragma once
// The bar above the page that says, in the shell's own controls, why the chat is not there
// and when it comes back: the shell carries no page of its own, and the web view shows
// nothing in a failed page's place. Its one button does what Cmd+R does; a notice without
// one can be closed. Main thread only. Objective-C++ only.
#include <functional>
#include <optional>

#include "core/page_notice.hpp"

@class NSView;
@class BrindelPageBarView;

namespace brindel::platform::macos {

class PageBar {
 public:
  struct Actions {
    // The notice's action ("Try now", "Restart now").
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

  // The bar's view, hidden until there is something to say; its superview lays it out.
  [[nodiscard]] NSView* view() const noexcept;
  // Shows the notice, or hides the bar for nothing. Tells the superview to lay out again
  // when the bar comes or goes.
  void show(const std::optional<notices::PageNotice>& notice);
  [[nodiscard]] bool shown() const noexcept { return shown_; }

  // Called by the view's buttons.
  void acted() const;
  void dismissed() const;

 private:
  Actions actions_;
  BrindelPageBarView* view_ = nullptr;
  bool shown_ = false;
};

}  // namespace brindel::platform::macos
