#include "platform/macos/main_window.hpp"

#include <functional>
#include <string>
#include <string_view>

#include "core/downloads.hpp"
#include "core/guard.hpp"
#include "core/permissions.hpp"
#include "core/url/url.hpp"
#include "platform/macos/sdk.hpp"

using brindel::platform::macos::MacMainWindow;

namespace {

NSString* ns_string(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data()
                                              length:text.size()
                                            encoding:NSUTF8StringEncoding];
  return [string autorelease];
}

std::string text_of(NSString* string) {
  if (string == nil) return {};
  const char* utf8 = [string UTF8String];
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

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

// One object serves the web view (navigation, new windows, media capture, downloads, the
// observed title and address) and the window (key state). It points back at its owner,
// which clears the pointer when it goes.
@interface BrindelWebViewDelegate
    : NSObject <WKNavigationDelegate, WKUIDelegate, WKDownloadDelegate, NSWindowDelegate> {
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

- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision))decisionHandler {
  (void)webView;
  (void)frame;
  const bool allow = brindel::guarded(false, [&] {
    std::string text = text_of([origin protocol]) + "://" + text_of([origin host]);
    if ([origin port] != 0) text += ":" + std::to_string(static_cast<long>([origin port]));
    const auto requesting = brindel::url::parse(text);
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
  WKWebViewConfiguration* configuration = [[[WKWebViewConfiguration alloc] init] autorelease];
  [configuration setUserContentController:scripts];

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
  [window setReleasedWhenClosed:NO];
  [window setTitle:ns_string(entry.title)];
  [window setContentMinSize:NSMakeSize(entry.min_width, entry.min_height)];
  if (entry.max_width && entry.max_height) {
    [window setContentMaxSize:NSMakeSize(*entry.max_width, *entry.max_height)];
  }
  // Where the system puts a new document window: not centred, not at a fixed point.
  [window cascadeTopLeftFromPoint:NSZeroPoint];
  if (!entry.maximizable) [[window standardWindowButton:NSWindowZoomButton] setEnabled:NO];

  WKWebView* web_view = [[WKWebView alloc] initWithFrame:frame configuration:configuration];
  if (web_view == nil) {
    [window release];
    return Error{"cannot create the web view"};
  }
  BrindelWebViewDelegate* delegate = [[BrindelWebViewDelegate alloc] init];
  delegate->owner_ = self.get();
  [web_view setNavigationDelegate:delegate];
  [web_view setUIDelegate:delegate];
  [web_view addObserver:delegate forKeyPath:@"title" options:NSKeyValueObservingOptionNew context:nullptr];
  [web_view addObserver:delegate forKeyPath:@"URL" options:NSKeyValueObservingOptionNew context:nullptr];
  [window setDelegate:delegate];
  [window setContentView:web_view];

  self->window_ = window;
  self->web_view_ = web_view;
  self->delegate_ = delegate;

  [web_view loadRequest:[NSURLRequest requestWithURL:start]];
  if (entry.visible) {
    [window makeKeyAndOrderFront:nil];
    if (entry.focus) [NSApp activateIgnoringOtherApps:YES];
  }
  if (entry.maximized) [window zoom:nil];
  if (entry.fullscreen) [window toggleFullScreen:nil];
  return self;
}

MacMainWindow::~MacMainWindow() {
  // The window lives as long as the process; this runs only when start-up failed late.
  if (delegate_ != nullptr) {
    delegate_->owner_ = nullptr;
    [web_view_ removeObserver:delegate_ forKeyPath:@"title"];
    [web_view_ removeObserver:delegate_ forKeyPath:@"URL"];
    [web_view_ setNavigationDelegate:nil];
    [web_view_ setUIDelegate:nil];
    [window_ setDelegate:nil];
    [delegate_ release];
  }
  [web_view_ release];
  [window_ release];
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
  WKWebView* web_view = web_view_;
  on_main(^{
    // The result is not awaited; a failure is dropped.
    [web_view evaluateJavaScript:ns_string(script) completionHandler:nil];
  });
}

std::string MacMainWindow::current_uri() {
  std::lock_guard lock(uri_mutex_);
  return uri_;
}

void MacMainWindow::title_changed(const std::string& title) {
  if (spec_.on_title_changed) spec_.on_title_changed(*this, title);
}

void MacMainWindow::uri_changed(std::string uri) {
  std::lock_guard lock(uri_mutex_);
  uri_ = std::move(uri);
}

}  // namespace brindel::platform::macos
