#include "platform/macos/main_window.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "core/downloads.hpp"
#include "core/guard.hpp"
#include "core/permissions.hpp"
#include "core/url/url.hpp"
#include "platform/macos/cocoa_text.hpp"
#include "platform/macos/page_actions.hpp"
#include "platform/macos/page_bar.hpp"
#include "platform/macos/sdk.hpp"

using brindel::platform::macos::MacMainWindow;
using brindel::platform::macos::ns_string;
using brindel::platform::macos::text_of;

namespace {

// The URL of a request as the core's parser reads it; none when it does not parse.
std::optional<brindel::url::Url> parsed(NSURL* url) {
  if (url == nil) return std::nullopt;
  auto result = brindel::url::parse(text_of([url absoluteString]));
  if (!result) return std::nullopt;
  return *result;
}

// Every window operation may be requested from any thread; AppKit wants the main thread.
void on_main(dispatch_block_t work) { dispatch_async(dispatch_get_main_queue(), work); }

NSString* downloads_folder() {
  NSArray<NSString*>* folders =
      NSSearchPathForDirectoriesInDomains(NSDownloadsDirectory, NSUserDomainMask, YES);
  if ([folders count] > 0) return [folders objectAtIndex:0];
  return [NSHomeDirectory() stringByAppendingPathComponent:@"Downloads"];
}

}  // namespace

// The window's content: the bar above the page when it has something to say, the page
// below it. Frames by hand, so that the bar's coming and going moves the page.
@interface BrindelWindowContent : NSView {
 @public
  brindel::platform::macos::PageBar* bar_;
  NSView* page_;
}
- (void)layOutParts;
@end

@implementation BrindelWindowContent

- (BOOL)isFlipped {
  return YES;
}

- (void)resizeSubviewsWithOldSize:(NSSize)oldSize {
  (void)oldSize;
  [self layOutParts];
}

- (void)layOutParts {
  const NSRect bounds = [self bounds];
  CGFloat top = 0;
  if (bar_ != nullptr && bar_->shown()) {
    top = brindel::platform::macos::PageBar::kHeight;
    [bar_->view() setFrame:NSMakeRect(0, 0, bounds.size.width, top)];
    bar_->lay_out();
  }
  if (page_ != nil) {
    [page_ setFrame:NSMakeRect(0, top, bounds.size.width, std::max<CGFloat>(0, bounds.size.height - top))];
  }
}

@end

// One object serves the web view (navigation, the page's life, new windows, the page's
// dialogs, media capture, downloads, the observed title and address), the window (key
// state) and the View menu's page commands. It points back at its owner, which clears the
// pointer when it goes.
@interface BrindelWebViewDelegate
    : NSObject <WKNavigationDelegate, WKUIDelegate, WKDownloadDelegate, NSWindowDelegate, BrindelPageActions> {
 @public
  MacMainWindow* owner_;
}
@end

namespace {

// What the engine tells of where a request came from. A request for a new window has no
// target frame yet. A link clicked with Command, Shift, Control or Option held asks to be
// opened elsewhere than in place.
brindel::navigation::LaunchSource launch_source(WKNavigationAction* action) {
  WKFrameInfo* target = [action targetFrame];
  const bool link = [action navigationType] == WKNavigationTypeLinkActivated;
  const NSEventModifierFlags elsewhere = NSEventModifierFlagCommand | NSEventModifierFlagShift |
                                         NSEventModifierFlagControl | NSEventModifierFlagOption;
  return {link, target != nil && ![target isMainFrame], link && ([action modifierFlags] & elsewhere) != 0};
}

}  // namespace

@implementation BrindelWebViewDelegate

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  (void)webView;
  const bool allow = brindel::guarded(false, [&] {
    const auto url = parsed([[action request] URL]);
    return owner_ != nullptr && url && owner_->spec().on_navigation &&
           owner_->spec().on_navigation(*url, launch_source(action));
  });
  if (!allow) {
    decisionHandler(WKNavigationActionPolicyCancel);
  } else if ([action shouldPerformDownload]) {
    decisionHandler(WKNavigationActionPolicyDownload);
  } else {
    decisionHandler(WKNavigationActionPolicyAllow);
  }
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)response
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  (void)webView;
  // What the engine cannot show is saved instead of replacing the page.
  decisionHandler([response canShowMIMEType] ? WKNavigationResponsePolicyAllow
                                             : WKNavigationResponsePolicyDownload);
}

// The main frame's loads, for the page's life.
- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation {
  (void)navigation;
  if (owner_ != nullptr && owner_->shows(webView)) owner_->watch().load_started();
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  (void)navigation;
  if (owner_ == nullptr || !owner_->shows(webView)) return;
  // A question of the page that went is moot.
  owner_->dialogs().page_loaded();
  owner_->watch().load_committed();
}

- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation {
  (void)navigation;
  if (owner_ != nullptr && owner_->shows(webView)) owner_->watch().load_finished();
}

- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  (void)navigation;
  if (owner_ != nullptr && owner_->shows(webView)) owner_->watch().load_failed(error);
}

- (void)webView:(WKWebView*)webView didFailNavigation:(WKNavigation*)navigation withError:(NSError*)error {
  (void)navigation;
  if (owner_ != nullptr && owner_->shows(webView)) owner_->watch().load_failed(error);
}

- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  if (owner_ != nullptr && owner_->shows(webView)) owner_->watch().process_ended();
}

- (void)webView:(WKWebView*)webView
    navigationAction:(WKNavigationAction*)action
    didBecomeDownload:(WKDownload*)download {
  (void)webView;
  (void)action;
  [download setDelegate:self];
}

- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)response
     didBecomeDownload:(WKDownload*)download {
  (void)webView;
  (void)response;
  [download setDelegate:self];
}

- (void)download:(WKDownload*)download
    decideDestinationUsingResponse:(NSURLResponse*)response
                 suggestedFilename:(NSString*)suggestedFilename
                 completionHandler:(void (^)(NSURL*))completionHandler {
  (void)download;
  (void)response;
  NSURL* destination = brindel::guarded<NSURL*>(nil, [&]() -> NSURL* {
    NSString* folder = downloads_folder();
    NSFileManager* files = [NSFileManager defaultManager];
    [files createDirectoryAtPath:folder withIntermediateDirectories:YES attributes:nil error:nullptr];
    const brindel::downloads::Exists exists = [folder, files](std::string_view candidate) {
      NSString* path = [folder stringByAppendingPathComponent:ns_string(candidate)];
      return [files fileExistsAtPath:path] == YES;
    };
    const auto unique = brindel::downloads::choose_file_name(text_of(suggestedFilename), exists);
    if (!unique) return nil;
    NSString* path = [folder stringByAppendingPathComponent:ns_string(*unique)];
    return [NSURL fileURLWithPath:path isDirectory:NO];
  });
  // nil cancels the download; WebKit never writes over an existing file.
  completionHandler(destination);
}

- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)action
                    windowFeatures:(WKWindowFeatures*)features {
  (void)webView;
  (void)configuration;
  (void)features;
  brindel::guarded([&] {
    const auto url = parsed([[action request] URL]);
    if (owner_ != nullptr && url && owner_->spec().on_new_window) {
      owner_->spec().on_new_window(*url, launch_source(action));
    }
  });
  // A second window is never opened.
  return nil;
}

// The page's script dialogs. Without a window to show them on, each is answered at once.
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler {
  if (owner_ != nullptr && owner_->shows(webView)) {
    owner_->dialogs().alert(message, frame, completionHandler);
  } else {
    completionHandler();
  }
}

- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler {
  if (owner_ != nullptr && owner_->shows(webView)) {
    owner_->dialogs().confirm(message, frame, completionHandler);
  } else {
    completionHandler(NO);
  }
}

- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* result))completionHandler {
  if (owner_ != nullptr && owner_->shows(webView)) {
    owner_->dialogs().prompt(prompt, defaultText, frame, completionHandler);
  } else {
    completionHandler(nil);
  }
}

- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision))decisionHandler {
  (void)webView;
  (void)frame;
  const bool allow = brindel::guarded(false, [&] {
    const auto requesting = brindel::url::parse(brindel::platform::macos::origin_text(origin));
    // The system asks only for capture devices here; the screen goes through another path.
    const auto request = type == WKMediaCaptureTypeCamera || type == WKMediaCaptureTypeMicrophone ||
                                 type == WKMediaCaptureTypeCameraAndMicrophone
                             ? brindel::permissions::MediaRequest::CameraOrMicrophone
                             : brindel::permissions::MediaRequest::Other;
    return owner_ != nullptr && requesting &&
           brindel::permissions::allow_media(request, requesting->href(), owner_->spec().media_origin);
  });
  decisionHandler(allow ? WKPermissionDecisionGrant : WKPermissionDecisionDeny);
}

- (void)observeValueForKeyPath:(NSString*)keyPath
                      ofObject:(id)object
                        change:(NSDictionary*)change
                       context:(void*)context {
  (void)change;
  (void)context;
  if (owner_ == nullptr || ![object isKindOfClass:[WKWebView class]]) return;
  WKWebView* view = (WKWebView*)object;
  if (!owner_->shows(view)) return;
  brindel::guarded([&] {
    if ([keyPath isEqualToString:@"title"]) {
      owner_->title_changed(text_of([view title]));
    } else if ([keyPath isEqualToString:@"URL"]) {
      owner_->uri_changed(text_of([[view URL] absoluteString]));
    }
  });
}

- (void)windowDidBecomeKey:(NSNotification*)notification {
  (void)notification;
  if (owner_ != nullptr) owner_->key_changed(true);
}

- (void)windowDidResignKey:(NSNotification*)notification {
  (void)notification;
  if (owner_ != nullptr) owner_->key_changed(false);
}

// The View menu's page commands.
- (void)reloadPage:(id)sender {
  (void)sender;
  if (owner_ != nullptr) brindel::guarded([&] { owner_->reload_page(false); });
}

- (void)zoomIn:(id)sender {
  (void)sender;
  if (owner_ != nullptr) brindel::guarded([&] { owner_->zoom(brindel::zoom::Step::In); });
}

- (void)zoomOut:(id)sender {
  (void)sender;
  if (owner_ != nullptr) brindel::guarded([&] { owner_->zoom(brindel::zoom::Step::Out); });
}

- (void)resetZoom:(id)sender {
  (void)sender;
  if (owner_ != nullptr) brindel::guarded([&] { owner_->zoom(brindel::zoom::Step::Reset); });
}

@end

namespace brindel::platform::macos {

Result<std::shared_ptr<MacMainWindow>> MacMainWindow::create(WindowSpec spec) {
  std::shared_ptr<MacMainWindow> self(new MacMainWindow(std::move(spec)));
  const WindowEntry& entry = self->spec_.entry;

  NSURL* start = [NSURL URLWithString:ns_string(self->spec_.start_url)];
  if (start == nil) return Error{"the start address is not a URL: " + self->spec_.start_url};

  WKUserContentController* scripts = [[[WKUserContentController alloc] init] autorelease];
  for (std::string_view source : self->spec_.scripts) {
    WKUserScript* script =
        [[[WKUserScript alloc] initWithSource:ns_string(source)
                                injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                             forMainFrameOnly:YES] autorelease];
    [scripts addUserScript:script];
  }
  for (std::string_view source : self->spec_.frame_scripts) {
    WKUserScript* script =
        [[[WKUserScript alloc] initWithSource:ns_string(source)
                                injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                             forMainFrameOnly:NO] autorelease];
    [scripts addUserScript:script];
  }
  // Kept for a page restarted in a new web view: the same scripts and the same data store.
  self->configuration_ = [[WKWebViewConfiguration alloc] init];
  [self->configuration_ setUserContentController:scripts];

  NSWindowStyleMask style = NSWindowStyleMaskTitled;
  if (entry.closable) style |= NSWindowStyleMaskClosable;
  if (entry.minimizable) style |= NSWindowStyleMaskMiniaturizable;
  if (entry.resizable) style |= NSWindowStyleMaskResizable;
  const NSRect frame = NSMakeRect(0, 0, entry.width, entry.height);
  NSWindow* window = [[NSWindow alloc] initWithContentRect:frame
                                                 styleMask:style
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  if (window == nil) return Error{"cannot create the window"};
  self->window_ = window;
  [window setReleasedWhenClosed:NO];
  [window setTitle:ns_string(entry.title)];
  [window setContentMinSize:NSMakeSize(entry.min_width, entry.min_height)];
  if (entry.max_width && entry.max_height) {
    [window setContentMaxSize:NSMakeSize(*entry.max_width, *entry.max_height)];
  }
  // Where the system puts a new document window: not centred, not at a fixed point.
  [window cascadeTopLeftFromPoint:NSZeroPoint];
  if (!entry.maximizable) [[window standardWindowButton:NSWindowZoomButton] setEnabled:NO];

  BrindelWebViewDelegate* delegate = [[BrindelWebViewDelegate alloc] init];
  delegate->owner_ = self.get();
  self->delegate_ = delegate;
  [window setDelegate:delegate];

  BrindelWindowContent* content = [[BrindelWindowContent alloc] initWithFrame:frame];
  self->content_ = content;
  [window setContentView:content];

  // The features, in the order they depend on one another: the bar shows what the page's
  // life says, the dialogs tell the page's life of themselves, the presses reach them all.
  MacMainWindow* host = self.get();
  self->bar_ = std::make_unique<PageBar>(PageBar::Actions{
      [host] {
        if (host->watch_) host->watch_->notice_action();
      },
      [host] {
        if (host->watch_) host->watch_->notice_dismissed();
      }});
  content->bar_ = self->bar_.get();
  [content addSubview:self->bar_->view()];
  self->watch_ = std::make_shared<PageWatch>(static_cast<WatchHost&>(*self), self->spec_.start_url);
  self->dialogs_ = std::make_unique<PageDialogs>(static_cast<DialogHost&>(*self));
  self->input_ = std::make_unique<ShellInput>(static_cast<InputHost&>(*self));

  WKWebView* web_view = self->make_web_view();
  if (web_view == nil) return Error{"cannot create the web view"};
  // Keys go to the page, not to the bar's buttons.
  [window setInitialFirstResponder:web_view];
  self->watch_->start();
  self->input_->start();

  [web_view loadRequest:[NSURLRequest requestWithURL:start]];
  if (entry.visible) {
    [window makeKeyAndOrderFront:nil];
    if (entry.focus) [NSApp activateIgnoringOtherApps:YES];
  }
  if (entry.maximized) [window zoom:nil];
  if (entry.fullscreen) [window toggleFullScreen:nil];
  return self;
}

MacMainWindow::MacMainWindow(WindowSpec spec) : spec_(std::move(spec)) {}

WKWebView* MacMainWindow::make_web_view() {
  const NSRect frame = [content_ bounds];
  WKWebView* web_view = [[WKWebView alloc] initWithFrame:frame configuration:configuration_];
  if (web_view == nil) return nil;
  [web_view setNavigationDelegate:delegate_];
  [web_view setUIDelegate:delegate_];
  [web_view addObserver:delegate_ forKeyPath:@"title" options:NSKeyValueObservingOptionNew context:nullptr];
  [web_view addObserver:delegate_ forKeyPath:@"URL" options:NSKeyValueObservingOptionNew context:nullptr];
  web_view_ = web_view;
  content_->page_ = web_view;
  [content_ addSubview:web_view];
  [content_ layOutParts];
  return web_view;
}

void MacMainWindow::detach_web_view() {
  WKWebView* old = web_view_;
  if (old == nil) return;
  web_view_ = nil;
  content_->page_ = nil;
  [old removeObserver:delegate_ forKeyPath:@"title"];
  [old removeObserver:delegate_ forKeyPath:@"URL"];
  [old setNavigationDelegate:nil];
  [old setUIDelegate:nil];
  [old removeFromSuperview];
  // Its page process goes with it: WebKit keeps no process that stopped answering for
  // another page.
  [old release];
}

MacMainWindow::~MacMainWindow() {
  // The window lives as long as the process; this runs only when start-up failed late.
  input_.reset();
  watch_.reset();
  dialogs_.reset();
  if (delegate_ != nullptr) {
    delegate_->owner_ = nullptr;
    detach_web_view();
    [window_ setDelegate:nil];
    [delegate_ release];
  }
  if (content_ != nullptr) content_->bar_ = nullptr;
  bar_.reset();
  [content_ release];
  [configuration_ release];
  [window_ release];
}

void MacMainWindow::restart_page(const std::string& uri) {
  if (window_ == nil || web_view_ == nil) return;
  NSString* text = ns_string(uri);
  NSURL* url = text != nil ? [NSURL URLWithString:text] : nil;
  if (url == nil) return;
  const CGFloat zoom_level = [web_view_ pageZoom];
  NSResponder* focused = [window_ firstResponder];
  const bool had_focus = [focused isKindOfClass:[NSView class]] && [(NSView*)focused isDescendantOf:web_view_];
  // The public API cannot end a page's process; a new web view is a new process, and the
  // old one's process ends with it.
  detach_web_view();
  WKWebView* fresh = make_web_view();
  if (fresh == nil) return;
  [fresh setPageZoom:zoom_level];
  if (had_focus) [window_ makeFirstResponder:fresh];
  [fresh loadRequest:[NSURLRequest requestWithURL:url]];
}

std::optional<bool> MacMainWindow::is_focused() {
  // Kept from the window's key notifications, so any thread can ask.
  return key_.load(std::memory_order_acquire);
}

void MacMainWindow::request_attention() {
  on_main(^{
    [NSApp requestUserAttention:NSInformationalRequest];
  });
}

void MacMainWindow::set_badge_count(std::optional<std::int64_t> count) {
  const bool shown = count.has_value() && *count > 0;
  const std::string label = shown ? std::to_string(*count) : std::string();
  on_main(^{
    [[NSApp dockTile] setBadgeLabel:shown ? ns_string(label) : nil];
  });
}

void MacMainWindow::unminimize() {
  NSWindow* window = window_;
  on_main(^{
    if ([window isMiniaturized]) [window deminiaturize:nil];
  });
}

void MacMainWindow::show() {
  NSWindow* window = window_;
  on_main(^{
    [window orderFront:nil];
  });
}

void MacMainWindow::focus() {
  NSWindow* window = window_;
  on_main(^{
    [NSApp activateIgnoringOtherApps:YES];
    [window makeKeyAndOrderFront:nil];
  });
}

void MacMainWindow::evaluate_script(std::string script) {
  // The web view may have been replaced by the time the main queue runs this.
  const std::weak_ptr<MacMainWindow> weak = weak_from_this();
  on_main(^{
    const auto self = weak.lock();
    // The result is not awaited; a failure is dropped.
    if (self) [self->web_view_ evaluateJavaScript:ns_string(script) completionHandler:nil];
  });
}

std::string MacMainWindow::current_uri() {
  std::lock_guard lock(uri_mutex_);
  return uri_;
}

void MacMainWindow::set_user_input_listener(std::function<void()> listener) {
  input_listener_ = std::move(listener);
}

void MacMainWindow::title_changed(const std::string& title) {
  if (spec_.on_title_changed) spec_.on_title_changed(*this, title);
}

void MacMainWindow::uri_changed(std::string uri) {
  std::lock_guard lock(uri_mutex_);
  uri_ = std::move(uri);
}

void MacMainWindow::reload_page(bool bypass_cache) {
  if (watch_) watch_->reload(bypass_cache);
}

void MacMainWindow::zoom(zoom::Step step) {
  if (web_view_ == nil) return;
  [web_view_ setPageZoom:zoom::next_level([web_view_ pageZoom], step)];
}

std::string MacMainWindow::shown_uri() { return text_of([[web_view_ URL] absoluteString]); }

void MacMainWindow::dialog_requested() {
  if (watch_) watch_->dialog_requested(false);
}

void MacMainWindow::dialog_open(bool open) {
  if (watch_) watch_->dialog_open(open);
}

void MacMainWindow::close_dialogs() {
  if (dialogs_) dialogs_->close();
}

void MacMainWindow::stop_dialogs() {
  if (dialogs_) dialogs_->stop();
}

void MacMainWindow::show_notice(const std::optional<notices::PageNotice>& notice) {
  if (!bar_) return;
  const bool was_shown = bar_->shown();
  bar_->show(notice);
  // The page moves down for the bar, and back up once it goes.
  if (bar_->shown() != was_shown) [content_ layOutParts];
}

bool MacMainWindow::page_dialog_open() { return dialogs_ && dialogs_->open(); }

void MacMainWindow::user_pressed() {
  if (input_listener_) input_listener_();
}

void MacMainWindow::close_window() { [window_ performClose:nil]; }

}  // namespace brindel::platform::macos
