#include "platform/macos/page_bar.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/guard.hpp"
#include "platform/macos/cocoa_text.hpp"
#include "platform/macos/sdk.hpp"

using brindel::platform::macos::PageBar;

// The headline in bold, the detail after it, the one button at the right end. It points
// back at its owner, which clears the pointer when it goes.
@interface BrindelPageBarView : NSView {
 @public
  const PageBar* owner_;
  NSTextField* headline_;
  NSTextField* detail_;
  NSButton* action_;
  NSButton* close_;
}
- (void)actionPressed:(id)sender;
- (void)closePressed:(id)sender;
@end

@implementation BrindelPageBarView

- (BOOL)isFlipped {
  return YES;
}

- (void)actionPressed:(id)sender {
  (void)sender;
  if (owner_ != nullptr) owner_->acted();
}

- (void)closePressed:(id)sender {
  (void)sender;
  if (owner_ != nullptr) owner_->dismissed();
}

// Frames by hand: the button at the right, the texts in what is left, the detail cut short
// with an ellipsis where the window is narrow (its tooltip holds it all).
- (void)resizeSubviewsWithOldSize:(NSSize)oldSize {
  (void)oldSize;
  const NSRect bounds = [self bounds];
  const CGFloat margin = 10;
  CGFloat right = bounds.size.width - margin;
  for (NSButton* button : {action_, close_}) {
    if ([button isHidden]) continue;
    [button sizeToFit];
    NSRect frame = [button frame];
    frame.origin.x = right - frame.size.width;
    frame.origin.y = (bounds.size.height - frame.size.height) / 2;
    [button setFrame:frame];
    right = frame.origin.x - margin;
  }
  CGFloat left = margin;
  for (NSTextField* label : {headline_, detail_}) {
    [label sizeToFit];
    NSRect frame = [label frame];
    frame.origin.x = left;
    frame.origin.y = (bounds.size.height - frame.size.height) / 2;
    frame.size.width = std::max<CGFloat>(0, std::min(frame.size.width, right - left));
    [label setFrame:frame];
    left += frame.size.width + 6;
  }
}

@end

namespace brindel::platform::macos {
namespace {

NSTextField* make_label(NSFont* font) {
  NSTextField* label = [NSTextField labelWithString:ns_string("")];
  [label setFont:font];
  [[label cell] setLineBreakMode:NSLineBreakByTruncatingTail];
  return label;
}

}  // namespace

PageBar::PageBar(Actions actions) : actions_(std::move(actions)) {
  BrindelPageBarView* view = [[BrindelPageBarView alloc] initWithFrame:NSMakeRect(0, 0, 600, kHeight)];
  view->owner_ = this;
  const CGFloat size = [NSFont systemFontSize];
  view->headline_ = [make_label([NSFont boldSystemFontOfSize:size]) retain];
  view->detail_ = [make_label([NSFont systemFontOfSize:size]) retain];
  // A click leaves the keyboard in the page.
  view->action_ = [[NSButton buttonWithTitle:ns_string("Try now") target:view action:@selector(actionPressed:)] retain];
  view->close_ = [[NSButton buttonWithTitle:ns_string("Close") target:view action:@selector(closePressed:)] retain];
  for (NSView* part : {(NSView*)view->headline_, (NSView*)view->detail_, (NSView*)view->action_, (NSView*)view->close_}) {
    [view addSubview:part];
  }
  [view setHidden:YES];
  view_ = view;
}

PageBar::~PageBar() {
  view_->owner_ = nullptr;
  [view_->headline_ release];
  [view_->detail_ release];
  [view_->action_ release];
  [view_->close_ release];
  [view_ removeFromSuperview];
  [view_ release];
}

NSView* PageBar::view() const noexcept { return view_; }

void PageBar::show(const std::optional<notices::PageNotice>& notice) {
  const bool was_shown = shown_;
  shown_ = notice.has_value();
  if (notice) {
    [view_->headline_ setStringValue:ns_string(notice->headline)];
    [view_->detail_ setStringValue:ns_string(notice->detail)];
    [view_->detail_ setToolTip:ns_string(notice->detail)];
    const bool acts = !notice->action.empty();
    if (acts) [view_->action_ setTitle:ns_string(notice->action)];
    [view_->action_ setHidden:acts ? NO : YES];
    [view_->close_ setHidden:acts ? YES : NO];
  }
  [view_ setHidden:shown_ ? NO : YES];
  [view_ resizeSubviewsWithOldSize:[view_ bounds].size];
  NSView* parent = [view_ superview];
  if (was_shown != shown_ && parent != nil) [parent resizeSubviewsWithOldSize:[parent bounds].size];
}

void PageBar::acted() const {
  guarded([this] {
    if (actions_.act) actions_.act();
  });
}

void PageBar::dismissed() const {
  guarded([this] {
    if (actions_.dismiss) actions_.dismiss();
  });
}

}  // namespace brindel::platform::macos
