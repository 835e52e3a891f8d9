// The AppKit application: the standard menu, one setup hook when launching has finished,
// and the process's exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/guard.hpp"
#include "core/launch_guard.hpp"
#include "core/open_in_browser.hpp"
#include "platform/macos/main_window.hpp"
#include "platform/macos/page_actions.hpp"
#include "platform/macos/notifications.hpp"
#include "platform/macos/sdk.hpp"
#include "platform/platform.hpp"

// The Edit menu's Undo and Redo go down the responder chain to the first responder's undo
// manager (the web view's editing, a text field's), but AppKit's headers do not declare the
// two actions. Declared here, so that their selectors, like every other menu action, are
// checked against a declaration.
@protocol BrindelUndoActions
- (void)undo:(nullable id)sender;
- (void)redo:(nullable id)sender;
@end

namespace brindel::platform::macos {
namespace {

class MacApplication final : public Application {
 public:
  MacApplication(Configuration config, SetupHook setup)
      : config_(std::move(config)), setup_(std::move(setup)) {}

  notifications::Notifier& notifier() override { return notifier_; }
  const Configuration& configuration() const override { return config_; }
  // The opener is awaited, as open(1) returns at once. A page must not open the browser on
  // its own: each press in the window lets one launch through, and launches nobody asked
  // for draw on a small allowance (core/launch_guard.hpp). The web view tells of a user's
  // gesture only for a link's click, so a window.open() from a click handler draws on the
  // allowance, which the click itself filled.
  void open_in_browser(const url::Url& url, const navigation::LaunchSource& source) override {
    if (!launches_.admit(source)) return;
    brindel::open_in_browser(url);
  }

  Result<std::shared_ptr<MainWindow>> build_window(WindowSpec spec) override {
    auto window = MacMainWindow::create(std::move(spec));
    if (!window) return window.error();
    (*window)->set_user_input_listener([this] { launches_.user_input(); });
    main_window_ = *window;
    return std::shared_ptr<MainWindow>(*window);
  }

  // Runs once, on the main thread, when the application has finished launching.
  void finish_launching() {
    if (launched_) return;
    launched_ = true;
    const Status status = guarded_status(Error{"setup failed"}, [this] { return setup_(*this); });
    if (!status) {
      std::fprintf(stderr, "Failed to setup app: %s\n", status.error().message.c_str());
      std::fflush(stderr);
      std::exit(101);
    }
  }

 private:
  Configuration config_;
  SetupHook setup_;
  notifications::macos::UserNotificationsNotifier notifier_;
  navigation::LaunchGuard launches_;
  std::shared_ptr<MainWindow> main_window_;
  bool launched_ = false;
};

NSMenuItem* add_item(NSMenu* menu, NSString* title, SEL action, NSString* key) {
  // GNUstep's headers type the result as id<NSMenuItem>; AppKit's as NSMenuItem.
  return (NSMenuItem*)[menu addItemWithTitle:title action:action keyEquivalent:key];
}

NSMenu* add_submenu(NSMenu* bar, NSString* title) {
  NSMenuItem* holder = add_item(bar, title, nullptr, @"");
  NSMenu* menu = [[[NSMenu alloc] initWithTitle:title] autorelease];
  [bar setSubmenu:menu forItem:holder];
  return menu;
}

// The standard menu bar; every item sends its standard action to the responder chain.
void install_menu(NSApplication* app, NSString* name) {
  NSMenu* bar = [[[NSMenu alloc] initWithTitle:@""] autorelease];

  NSMenu* app_menu = add_submenu(bar, name);
  add_item(app_menu, [@"About " stringByAppendingString:name], @selector(orderFrontStandardAboutPanel:), @"");
  [app_menu addItem:[NSMenuItem separatorItem]];
  NSMenuItem* services_item = add_item(app_menu, @"Services", nullptr, @"");
  NSMenu* services = [[[NSMenu alloc] initWithTitle:@"Services"] autorelease];
  [app_menu setSubmenu:services forItem:services_item];
  [app setServicesMenu:services];
  [app_menu addItem:[NSMenuItem separatorItem]];
  add_item(app_menu, [@"Hide " stringByAppendingString:name], @selector(hide:), @"h");
  NSMenuItem* hide_others = add_item(app_menu, @"Hide Others", @selector(hideOtherApplications:), @"h");
  [hide_others setKeyEquivalentModifierMask:NSEventModifierFlagOption | NSEventModifierFlagCommand];
  [app_menu addItem:[NSMenuItem separatorItem]];
  add_item(app_menu, [@"Quit " stringByAppendingString:name], @selector(terminate:), @"q");

  NSMenu* file = add_submenu(bar, @"File");
  add_item(file, @"Close Window", @selector(performClose:), @"w");

  NSMenu* edit = add_submenu(bar, @"Edit");
  add_item(edit, @"Undo", @selector(undo:), @"z");
  NSMenuItem* redo = add_item(edit, @"Redo", @selector(redo:), @"z");
  [redo setKeyEquivalentModifierMask:NSEventModifierFlagShift | NSEventModifierFlagCommand];
  [edit addItem:[NSMenuItem separatorItem]];
  add_item(edit, @"Cut", @selector(cut:), @"x");
  add_item(edit, @"Copy", @selector(copy:), @"c");
  add_item(edit, @"Paste", @selector(paste:), @"v");
  add_item(edit, @"Select All", @selector(selectAll:), @"a");

  // The page's commands go to the main window's delegate; their keys are the shell's own
  // (core/shell_keys.hpp), which the window takes before the page sees them.
  NSMenu* view = add_submenu(bar, @"View");
  add_item(view, @"Reload Page", @selector(reloadPage:), @"r");
  [view addItem:[NSMenuItem separatorItem]];
  add_item(view, @"Actual Size", @selector(resetZoom:), @"0");
  add_item(view, @"Zoom In", @selector(zoomIn:), @"=");
  add_item(view, @"Zoom Out", @selector(zoomOut:), @"-");
  [view addItem:[NSMenuItem separatorItem]];
  NSMenuItem* full_screen = add_item(view, @"Enter Full Screen", @selector(toggleFullScreen:), @"f");
  [full_screen setKeyEquivalentModifierMask:NSEventModifierFlagControl | NSEventModifierFlagCommand];

  NSMenu* window = add_submenu(bar, @"Window");
  add_item(window, @"Minimize", @selector(performMiniaturize:), @"m");
  add_item(window, @"Zoom", @selector(performZoom:), @"");
  [app setWindowsMenu:window];

  NSMenu* help = add_submenu(bar, @"Help");
  [app setHelpMenu:help];

  [app setMainMenu:bar];
}

}  // namespace
}  // namespace brindel::platform::macos

@interface BrindelApplicationDelegate : NSObject <NSApplicationDelegate> {
 @public
  brindel::platform::macos::MacApplication* application_;
}
@end

@implementation BrindelApplicationDelegate

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  if (application_ != nullptr) application_->finish_launching();
}

// The one window is the application: closing it quits, with status 0.
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  (void)sender;
  return YES;
}

@end

namespace brindel::platform {

int run_application(Configuration config, SetupHook setup) {
  @autoreleasepool {
    NSApplication* app = [NSApplication sharedApplication];
    if (app == nil) {
      std::fprintf(stderr, "Unable to start Brindel: cannot create the application\n");
      return 101;
    }
    [app setActivationPolicy:NSApplicationActivationPolicyRegular];
    NSString* name = [NSString stringWithUTF8String:config.product_name.c_str()];
    macos::install_menu(app, name != nil && [name length] > 0 ? name : @"Brindel");

    // Lives until the process exits: AppKit's terminate: ends the process with 0 from
    // inside the loop.
    auto* application = new macos::MacApplication(std::move(config), std::move(setup));
    BrindelApplicationDelegate* delegate = [[BrindelApplicationDelegate alloc] init];
    delegate->application_ = application;
    [app setDelegate:delegate];
    [app run];
  }
  return 0;
}

}  // namespace brindel::platform
