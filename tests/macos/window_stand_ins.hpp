#pragma once
// Stand-ins of the AppKit, WebKit, Foundation, Network and libdispatch pieces the main
// window's features use, registered under the real names (GNU Objective-C runtime) on top
// of stand_ins.hpp's NSObject and NSString, and recording what they are sent. A fake clock
// drives dispatch_after, so timers run when a test moves time on. Call
// install_window_stand_ins() once in the child, after install_stand_ins().
#include <objc/objc.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/page_life.hpp"

namespace brindel::test::macos {

void install_window_stand_ins();

// --- time ---
using FakeClock = page_life::Clock;
FakeClock::time_point fake_now();
// Runs the blocks dispatch_after queued that fall due up to `until`, in order, with the
// clock at each one's time; leaves the clock at `until`.
void advance(FakeClock::duration by);
// Blocks waiting in dispatch_after.
std::size_t timers_waiting();

// --- AppKit ---
// A window of the application's (the main window).
id make_window();
struct SheetSeen {
  std::string heading;
  std::string message;
  std::vector<std::string> buttons;
  // A prompt's field, nil otherwise; its text as the sheet opened.
  id field = nil;
  std::optional<std::string> field_text;
  id parent = nil;
  id sheet_window = nil;
  bool ended = false;
  std::optional<long> ended_with;
};
std::vector<SheetSeen> sheets();
// The user presses the sheet's button at `index` (0 is the first, default one).
void press_sheet_button(std::size_t sheet, std::size_t index);
// The user types into a prompt's field.
void type_into(id field, const std::string& text);
// How often -[NSWindow performClose:] reached `window`.
int close_requests(id window);

// The text, hidden state, tooltip and title of a stand-in view or control.
std::optional<std::string> view_text(id view);
bool view_hidden(id view);
bool font_is_bold(id view);
// Clicks a stand-in button: sends its action to its target.
void click(id button);
std::vector<id> subviews(id view);

// Events, and the application's event monitor.
id make_key_event(id window, const std::string& characters_ignoring_modifiers,
                  const std::string& characters, unsigned long modifier_flags);
id make_mouse_event(id window, unsigned long type);
bool monitor_installed();
unsigned long long monitor_mask();
bool monitor_removed();
// Passes `event` through the monitor as AppKit does before dispatching it; the result is
// what AppKit dispatches (nil: nothing).
id pass_through_monitor(id event);

// --- WebKit ---
id make_web_view(const std::string& uri);
void set_web_view_uri(id web_view, const std::string& uri);
struct WebViewCalls {
  std::vector<std::string> loads;
  int reloads = 0;
  int reloads_from_origin = 0;
  std::vector<std::string> scripts;
};
WebViewCalls web_view_calls(id web_view);
// Answers the scripts evaluated so far (a page that answers); returns how many.
std::size_t answer_scripts(id web_view);
id make_frame(bool main_frame, const std::string& protocol, const std::string& host, long port);

// --- Foundation ---
// An NSError as WebKit reports a failed load; an empty `failing_url` leaves the key out.
id make_error(const std::string& domain, long code, const std::string& message,
              const std::string& failing_url);

// --- Network ---
bool path_monitor_started();
bool path_monitor_cancelled();
bool path_monitor_on_main_queue();
// The system reports the network path.
void path_update(bool satisfied);

}  // namespace brindel::test::macos
