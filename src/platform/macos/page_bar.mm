#include "platform/macos/page_bar.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/guard.hpp"
#include "platform/macos/cocoa_text.hpp"
#include "platform/macos/sdk.hpp"

using brindel::platform::macos::PageBar;

// What the bar's buttons send their action to. It points back at its owner, which clears
// the pointer when it goes.
@interface BrindelPageBarActions : NSObject {
 @public
  const PageBar* owner_;
}
- (void)actionPressed:(id)sender;
- (void)closePressed:(id)sender;
@end

@implementation BrindelPageBarActions

- (void)actionPressed:(id)sender {
  (void)sender;
  if (owner_ != nullptr) owner_->acted();
}

- (void)closePressed:(id)sender {
  (void)sender;
  if (owner_ != nullptr) owner_->dismissed();
}

@end

namespace brindel::platform::macos {
namespace {

NSTextField* make_label(NSFont* font) {
  NSTextField* label = [NSTextField labelWithString:ns_string("")];
  [label setFont:font];
  [[label cell] setLineBreakMode:NSLineBreakByTruncatingTail];
  return [label retain];
}

}  // namespace

PageBar::PageBar(Actions actions) : actions_(std::move(actions)) {
  target_ = [[BrindelPageBarActions alloc] init];
  target_->owner_ = this;
  view_ = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, 600, kHeight)];
  const CGFloat size = [NSFont systemFontSize];
  headline_ = make_label([NSFont boldSystemFontOfSize:size]);
  detail_ = make_label([NSFont systemFontOfSize:size]);
  action_ = [[NSButton buttonWithTitle:ns_string("Try now") target:target_ action:@selector(actionPressed:)] retain];
  close_ = [[NSButton buttonWithTitle:ns_string("Close") target:target_ action:@selector(closePressed:)] retain];
  for (NSView* part : {(NSView*)headline_, (NSView*)detail_, (NSView*)action_, (NSView*)close_}) {
    [view_ addSubview:part];
  }
  [view_ setHidden:YES];
}

PageBar::~PageBar() {
  target_->owner_ = nullptr;
  [view_ removeFromSuperview];
  [close_ release];
  [action_ release];
  [detail_ release];
  [headline_ release];
  [view_ release];
  [target_ release];
}

void PageBar::show(const std::optional<notices::PageNotice>& notice) {
  shown_ = notice.has_value();
  if (notice) {
    [headline_ setStringValue:ns_string(notice->headline)];
    [detail_ setStringValue:ns_string(notice->detail)];
    [detail_ setToolTip:ns_string(notice->detail)];
    const bool acts = !notice->action.empty();
    if (acts) [action_ setTitle:ns_string(notice->action)];
    [action_ setHidden:acts ? NO : YES];
    [close_ setHidden:acts ? YES : NO];
  }
  [view_ setHidden:shown_ ? NO : YES];
  lay_out();
}

void PageBar::lay_out() {
  const NSRect bounds = [view_ bounds];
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
    frame.size.width = std::max<CGFloat>(0, std::min<CGFloat>(frame.size.width, right - left));
    [label setFrame:frame];
    left += frame.size.width + 6;
  }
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
