#include "window_stand_ins.hpp"

#include <Block.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/macos/sdk.hpp"
#include "stand_ins.hpp"

namespace brindel::test::macos {
namespace {

using SheetHandler = void (^)(NSModalResponse);
using ScriptHandler = void (^)(id, NSError*);
using MonitorHandler = NSEvent* (^)(NSEvent*);
using PathHandler = void (^)(nw_path_t);

struct ViewState {
  std::optional<std::string> text;
  std::optional<std::string> tooltip;
  bool hidden = false;
  bool bold = false;
  NSRect frame = NSMakeRect(0, 0, 0, 0);
  id superview = nil;
  std::vector<id> subviews;
  id target = nil;
  SEL action = nullptr;
};

struct SheetState {
  SheetSeen seen;
  SheetHandler handler = nullptr;
};

struct WebViewState {
  std::string uri;
  WebViewCalls calls;
  std::vector<ScriptHandler> pending;
};

struct EventState {
  unsigned long type = 0;
  id window = nil;
  std::string characters;
  std::string ignoring;
  unsigned long flags = 0;
};

struct ErrorState {
  std::string domain;
  long code = 0;
  std::string message;
  id user_info = nil;
};

struct Timer {
  std::uint64_t when;
  std::uint64_t order;
  dispatch_block_t block;
};

struct State {
  std::map<id, ViewState> views;
  std::map<id, id> alert_window;  // alert -> its sheet window
  std::map<id, std::size_t> alert_sheet;  // alert -> its index in sheets
  std::vector<SheetState> sheets;
  std::map<id, std::optional<std::size_t>> attached;  // window -> open sheet
  std::map<id, int> close_requests;
  std::map<id, std::string> urls;
  std::map<id, id> request_url;
  std::map<id, WebViewState> web_views;
  std::map<id, std::pair<bool, id>> frames;
  std::map<id, std::tuple<std::string, std::string, long>> origins;
  std::map<id, ErrorState> errors;
  std::map<id, std::vector<std::pair<id, id>>> dictionaries;
  std::map<id, EventState> events;
  std::map<id, bool> fonts;  // font -> bold
  MonitorHandler monitor = nullptr;
  unsigned long long monitor_mask = 0;
  bool monitor_removed = false;
  PathHandler path_handler = nullptr;
  bool path_started = false;
  bool path_cancelled = false;
  bool path_main_queue = false;
  std::map<id, bool> paths;  // path -> satisfied
  std::uint64_t now_ns = 0;
  std::uint64_t timer_order = 0;
  std::vector<Timer> timers;
};

State& state() {
  static State s;
  return s;
}

template <class F>
void method(Class cls, const char* name, F* fn, const char* types) {
  class_addMethod(cls, sel_registerName(name), reinterpret_cast<IMP>(fn), types);
}

template <class F>
void class_method(Class cls, const char* name, F* fn, const char* types) {
  class_addMethod(object_getClass(reinterpret_cast<id>(cls)), sel_registerName(name), reinterpret_cast<IMP>(fn),
                  types);
}

Class subclass(const char* superclass, const char* name) {
  return objc_allocateClassPair(objc_getClass(superclass), name, 0);
}

id instance(const char* class_name) { return class_createInstance(objc_getClass(class_name), 0); }

std::string text(id string) { return string_value(string).value_or(""); }

void register_views() {
  Class view = subclass("NSObject", "NSView");
  method(view, "initWithFrame:", +[](id self, SEL, NSRect frame) -> id {
    state().views[self].frame = frame;
    return self;
  }, "@@:{_NSRect={_NSPoint=dd}{_NSSize=dd}}");
  method(view, "frame", +[](id self, SEL) -> NSRect { return state().views[self].frame; },
         "{_NSRect={_NSPoint=dd}{_NSSize=dd}}@:");
  method(view, "bounds", +[](id self, SEL) -> NSRect {
    const NSRect frame = state().views[self].frame;
    return NSMakeRect(0, 0, frame.size.width, frame.size.height);
  }, "{_NSRect={_NSPoint=dd}{_NSSize=dd}}@:");
  method(view, "setFrame:", +[](id self, SEL, NSRect frame) { state().views[self].frame = frame; },
         "v@:{_NSRect={_NSPoint=dd}{_NSSize=dd}}");
  method(view, "addSubview:", +[](id self, SEL, id child) {
    state().views[self].subviews.push_back(child);
    state().views[child].superview = self;
  }, "v@:@");
  method(view, "removeFromSuperview", +[](id self, SEL) {
    id parent = std::exchange(state().views[self].superview, nil);
    if (parent == nil) return;
    auto& children = state().views[parent].subviews;
    children.erase(std::remove(children.begin(), children.end(), self), children.end());
  }, "v@:");
  method(view, "superview", +[](id self, SEL) -> id { return state().views[self].superview; }, "@@:");
  method(view, "setHidden:", +[](id self, SEL, BOOL hidden) { state().views[self].hidden = hidden == YES; }, "v@:C");
  method(view, "isHidden", +[](id self, SEL) -> BOOL { return state().views[self].hidden ? YES : NO; }, "C@:");
  method(view, "setToolTip:", +[](id self, SEL, id tip) { state().views[self].tooltip = string_value(tip); },
         "v@:@");
  method(view, "resizeSubviewsWithOldSize:", +[](id, SEL, NSSize) {}, "v@:{_NSSize=dd}");
  method(view, "sizeToFit", +[](id self, SEL) {
    auto& v = state().views[self];
    v.frame.size = NSMakeSize(7.0 * static_cast<double>(v.text.value_or("").size()) + 20, 22);
  }, "v@:");
  method(view, "setFont:", +[](id self, SEL, id font) { state().views[self].bold = state().fonts[font]; }, "v@:@");
  method(view, "cell", +[](id, SEL) -> id { return nil; }, "@@:");
  objc_registerClassPair(view);

  Class field = subclass("NSView", "NSTextField");
  class_method(field, "labelWithString:", +[](id self, SEL, id string) -> id {
    id label = class_createInstance(reinterpret_cast<Class>(self), 0);
    state().views[label].text = string_value(string);
    return label;
  }, "@@:@");
  method(field, "setStringValue:", +[](id self, SEL, id string) { state().views[self].text = string_value(string); },
         "v@:@");
  method(field, "stringValue", +[](id self, SEL) -> id {
    return make_string(state().views[self].text.value_or(""));
  }, "@@:");
  objc_registerClassPair(field);

  Class button = subclass("NSView", "NSButton");
  class_method(button, "buttonWithTitle:target:action:", +[](id self, SEL, id title, id target, SEL action) -> id {
    id made = class_createInstance(reinterpret_cast<Class>(self), 0);
    auto& v = state().views[made];
    v.text = string_value(title);
    v.target = target;
    v.action = action;
    return made;
  }, "@@:@@:");
  method(button, "setTitle:", +[](id self, SEL, id title) { state().views[self].text = string_value(title); }, "v@:@");
  objc_registerClassPair(button);

  Class font = subclass("NSObject", "NSFont");
  class_method(font, "systemFontSize", +[](id, SEL) -> CGFloat { return 13.0; }, "d@:");
  class_method(font, "boldSystemFontOfSize:", +[](id self, SEL, CGFloat) -> id {
    id made = class_createInstance(reinterpret_cast<Class>(self), 0);
    state().fonts[made] = true;
    return made;
  }, "@@:d");
  class_method(font, "systemFontOfSize:", +[](id self, SEL, CGFloat) -> id {
    id made = class_createInstance(reinterpret_cast<Class>(self), 0);
    state().fonts[made] = false;
    return made;
  }, "@@:d");
  objc_registerClassPair(font);
}

// AppKit calls a sheet's completion handler when the sheet ends, whoever ends it.
void end_sheet(std::size_t index, long code) {
  SheetState& sheet = state().sheets[index];
  if (sheet.seen.ended) return;
  sheet.seen.ended = true;
  sheet.seen.ended_with = code;
  state().attached[sheet.seen.parent].reset();
  SheetHandler handler = std::exchange(sheet.handler, nullptr);
  if (handler != nullptr) {
    handler(code);
    Block_release(handler);
  }
}

void register_windows() {
  Class window = subclass("NSObject", "NSWindow");
  method(window, "endSheet:returnCode:", +[](id, SEL, id sheet_window, NSModalResponse code) {
    for (std::size_t i = 0; i < state().sheets.size(); ++i) {
      if (state().sheets[i].seen.sheet_window == sheet_window) end_sheet(i, code);
    }
  }, "v@:@q");
  method(window, "attachedSheet", +[](id self, SEL) -> id {
    const auto open = state().attached[self];
    return open ? state().sheets[*open].seen.sheet_window : nil;
  }, "@@:");
  method(window, "setInitialFirstResponder:", +[](id, SEL, id) {}, "v@:@");
  method(window, "performClose:", +[](id self, SEL, id) { ++state().close_requests[self]; }, "v@:@");
  objc_registerClassPair(window);

  Class alert = subclass("NSObject", "NSAlert");
  method(alert, "init", +[](id self, SEL) -> id {
    state().alert_sheet[self] = state().sheets.size();
    state().sheets.push_back({});
    state().alert_window[self] = instance("NSWindow");
    state().sheets.back().seen.sheet_window = state().alert_window[self];
    return self;
  }, "@@:");
  method(alert, "setMessageText:", +[](id self, SEL, id string) {
    state().sheets[state().alert_sheet[self]].seen.heading = text(string);
  }, "v@:@");
  method(alert, "setInformativeText:", +[](id self, SEL, id string) {
    state().sheets[state().alert_sheet[self]].seen.message = text(string);
  }, "v@:@");
  method(alert, "addButtonWithTitle:", +[](id self, SEL, id string) -> id {
    state().sheets[state().alert_sheet[self]].seen.buttons.push_back(text(string));
    return nil;
  }, "@@:@");
  method(alert, "setAccessoryView:", +[](id self, SEL, id view) {
    SheetSeen& seen = state().sheets[state().alert_sheet[self]].seen;
    seen.field = view;
    seen.field_text = state().views[view].text;
  }, "v@:@");
  method(alert, "window", +[](id self, SEL) -> id { return state().alert_window[self]; }, "@@:");
  method(alert, "beginSheetModalForWindow:completionHandler:", +[](id self, SEL, id parent, SheetHandler handler) {
    const std::size_t index = state().alert_sheet[self];
    SheetState& sheet = state().sheets[index];
    sheet.seen.parent = parent;
    // What the prompt's field holds when the sheet opens.
    if (sheet.seen.field != nil) sheet.seen.field_text = state().views[sheet.seen.field].text;
    if (handler != nullptr) sheet.handler = Block_copy(handler);
    state().attached[parent] = index;
  }, "v@:@@?");
  objc_registerClassPair(alert);
}

void register_events() {
  Class event = subclass("NSObject", "NSEvent");
  class_method(event, "addLocalMonitorForEventsMatchingMask:handler:",
               +[](id, SEL, unsigned long long mask, MonitorHandler handler) -> id {
                 state().monitor_mask = mask;
                 state().monitor = Block_copy(handler);
                 return instance("NSObject");
               }, "@@:Q@?");
  class_method(event, "removeMonitor:", +[](id, SEL, id) { state().monitor_removed = true; }, "v@:@");
  method(event, "type", +[](id self, SEL) -> unsigned long { return state().events[self].type; }, "Q@:");
  method(event, "window", +[](id self, SEL) -> id { return state().events[self].window; }, "@@:");
  method(event, "modifierFlags", +[](id self, SEL) -> unsigned long { return state().events[self].flags; }, "Q@:");
  method(event, "characters", +[](id self, SEL) -> id { return make_string(state().events[self].characters); }, "@@:");
  method(event, "charactersIgnoringModifiers", +[](id self, SEL) -> id {
    return make_string(state().events[self].ignoring);
  }, "@@:");
  method(event, "isARepeat", +[](id, SEL) -> BOOL { return NO; }, "C@:");
  objc_registerClassPair(event);
}

void register_web() {
  Class url = subclass("NSObject", "NSURL");
  class_method(url, "URLWithString:", +[](id self, SEL, id string) -> id {
    const auto value = string_value(string);
    if (!value || value->empty()) return nil;
    id made = class_createInstance(reinterpret_cast<Class>(self), 0);
    state().urls[made] = *value;
    return made;
  }, "@@:@");
  method(url, "absoluteString", +[](id self, SEL) -> id { return make_string(state().urls[self]); }, "@@:");
  objc_registerClassPair(url);

  Class request = subclass("NSObject", "NSURLRequest");
  class_method(request, "requestWithURL:", +[](id self, SEL, id target) -> id {
    id made = class_createInstance(reinterpret_cast<Class>(self), 0);
    state().request_url[made] = target;
    return made;
  }, "@@:@");
  method(request, "URL", +[](id self, SEL) -> id { return state().request_url[self]; }, "@@:");
  objc_registerClassPair(request);

  Class web_view = subclass("NSView", "WKWebView");
  method(web_view, "loadRequest:", +[](id self, SEL, id loaded) -> id {
    state().web_views[self].calls.loads.push_back(state().urls[state().request_url[loaded]]);
    return nil;
  }, "@@:@");
  method(web_view, "reload", +[](id self, SEL) -> id {
    ++state().web_views[self].calls.reloads;
    return nil;
  }, "@@:");
  method(web_view, "reloadFromOrigin", +[](id self, SEL) -> id {
    ++state().web_views[self].calls.reloads_from_origin;
    return nil;
  }, "@@:");
  method(web_view, "evaluateJavaScript:completionHandler:", +[](id self, SEL, id script, ScriptHandler handler) {
    auto& view = state().web_views[self];
    view.calls.scripts.push_back(text(script));
    if (handler != nullptr) view.pending.push_back(Block_copy(handler));
  }, "v@:@@?");
  method(web_view, "URL", +[](id self, SEL) -> id {
    const std::string& uri = state().web_views[self].uri;
    if (uri.empty()) return nil;
    id made = instance("NSURL");
    state().urls[made] = uri;
    return made;
  }, "@@:");
  objc_registerClassPair(web_view);

  Class frame = subclass("NSObject", "WKFrameInfo");
  method(frame, "isMainFrame", +[](id self, SEL) -> BOOL { return state().frames[self].first ? YES : NO; }, "C@:");
  method(frame, "securityOrigin", +[](id self, SEL) -> id { return state().frames[self].second; }, "@@:");
  objc_registerClassPair(frame);

  Class origin = subclass("NSObject", "WKSecurityOrigin");
  method(origin, "protocol", +[](id self, SEL) -> id { return make_string(std::get<0>(state().origins[self])); }, "@@:");
  method(origin, "host", +[](id self, SEL) -> id { return make_string(std::get<1>(state().origins[self])); }, "@@:");
  method(origin, "port", +[](id self, SEL) -> NSInteger { return std::get<2>(state().origins[self]); }, "q@:");
  objc_registerClassPair(origin);

  Class error = subclass("NSObject", "NSError");
  method(error, "domain", +[](id self, SEL) -> id { return make_string(state().errors[self].domain); }, "@@:");
  method(error, "code", +[](id self, SEL) -> NSInteger { return state().errors[self].code; }, "q@:");
  method(error, "localizedDescription", +[](id self, SEL) -> id {
    return make_string(state().errors[self].message);
  }, "@@:");
  method(error, "userInfo", +[](id self, SEL) -> id { return state().errors[self].user_info; }, "@@:");
  objc_registerClassPair(error);

  Class dictionary = subclass("NSObject", "NSDictionary");
  method(dictionary, "objectForKey:", +[](id self, SEL, id key) -> id {
    for (const auto& [k, v] : state().dictionaries[self]) {
      if (k == key) return v;
    }
    return nil;
  }, "@@:@");
  objc_registerClassPair(dictionary);

  objc_registerClassPair(subclass("NSObject", "BrindelStandInPathMonitor"));
  objc_registerClassPair(subclass("NSObject", "BrindelStandInPath"));
}

std::uint64_t nanoseconds_of(FakeClock::duration d) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

}  // namespace

void install_window_stand_ins() {
  register_views();
  register_windows();
  register_events();
  register_web();
}

FakeClock::time_point fake_now() {
  return FakeClock::time_point{} + std::chrono::hours(1000) + std::chrono::nanoseconds(state().now_ns);
}

void advance(FakeClock::duration by) {
  const std::uint64_t until = state().now_ns + nanoseconds_of(by);
  for (;;) {
    auto& timers = state().timers;
    auto next = std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) {
      return a.when != b.when ? a.when < b.when : a.order < b.order;
    });
    if (next == timers.end() || next->when > until) break;
    const Timer due = *next;
    timers.erase(next);
    state().now_ns = std::max(state().now_ns, due.when);
    due.block();
    Block_release(due.block);
  }
  state().now_ns = until;
}

std::size_t timers_waiting() { return state().timers.size(); }

id make_window() { return instance("NSWindow"); }

std::vector<SheetSeen> sheets() {
  std::vector<SheetSeen> seen;
  for (const auto& sheet : state().sheets) {
    if (sheet.seen.parent != nil) seen.push_back(sheet.seen);
  }
  return seen;
}

void press_sheet_button(std::size_t sheet, std::size_t index) {
  std::size_t shown = 0;
  for (std::size_t i = 0; i < state().sheets.size(); ++i) {
    if (state().sheets[i].seen.parent == nil) continue;
    if (shown++ == sheet) end_sheet(i, NSAlertFirstButtonReturn + static_cast<long>(index));
  }
}

void type_into(id field, const std::string& typed) { state().views[field].text = typed; }

int close_requests(id window) { return state().close_requests[window]; }

std::optional<std::string> view_text(id view) { return state().views[view].text; }

bool view_hidden(id view) { return state().views[view].hidden; }

bool font_is_bold(id view) { return state().views[view].bold; }

void click(id button) {
  const ViewState& v = state().views[button];
  if (v.target == nil || v.action == nullptr) {
    record("a click on a button without a target or an action");
    return;
  }
  reinterpret_cast<void (*)(id, SEL, id)>(objc_msg_lookup(v.target, v.action))(v.target, v.action, button);
}

std::vector<id> subviews(id view) { return state().views[view].subviews; }

id make_key_event(id window, const std::string& characters_ignoring_modifiers, const std::string& characters,
                  unsigned long modifier_flags) {
  id event = instance("NSEvent");
  state().events[event] = {NSEventTypeKeyDown, window, characters, characters_ignoring_modifiers, modifier_flags};
  return event;
}

id make_mouse_event(id window, unsigned long type) {
  id event = instance("NSEvent");
  state().events[event] = {type, window, "", "", 0};
  return event;
}

bool monitor_installed() { return state().monitor != nullptr; }
unsigned long long monitor_mask() { return state().monitor_mask; }
bool monitor_removed() { return state().monitor_removed; }

id pass_through_monitor(id event) {
  if (state().monitor == nullptr) return event;
  return state().monitor(event);
}

id make_web_view(const std::string& uri) {
  id view = instance("WKWebView");
  state().web_views[view].uri = uri;
  return view;
}

void set_web_view_uri(id web_view, const std::string& uri) { state().web_views[web_view].uri = uri; }

WebViewCalls web_view_calls(id web_view) { return state().web_views[web_view].calls; }

std::size_t answer_scripts(id web_view) {
  auto pending = std::exchange(state().web_views[web_view].pending, {});
  for (ScriptHandler handler : pending) {
    handler(make_string("0"), nil);
    Block_release(handler);
  }
  return pending.size();
}

id make_frame(bool main_frame, const std::string& protocol, const std::string& host, long port) {
  id origin = instance("WKSecurityOrigin");
  state().origins[origin] = {protocol, host, port};
  id frame = instance("WKFrameInfo");
  state().frames[frame] = {main_frame, origin};
  return frame;
}

id make_error(const std::string& domain, long code, const std::string& message, const std::string& failing_url) {
  id error = instance("NSError");
  id info = instance("NSDictionary");
  if (!failing_url.empty()) {
    id url = instance("NSURL");
    state().urls[url] = failing_url;
    state().dictionaries[info].push_back({NSURLErrorFailingURLErrorKey, url});
  }
  state().errors[error] = {domain, code, message, info};
  return error;
}

bool path_monitor_started() { return state().path_started; }
bool path_monitor_cancelled() { return state().path_cancelled; }
bool path_monitor_on_main_queue() { return state().path_main_queue; }

void path_update(bool satisfied) {
  if (state().path_handler == nullptr) return;
  id path = instance("BrindelStandInPath");
  state().paths[path] = satisfied;
  state().path_handler(static_cast<nw_path_t>(path));
}

}  // namespace brindel::test::macos

using brindel::test::macos::state;

// Foundation's key for the URL that did not load: only its identity matters here.
namespace {
char failing_url_key_storage;
}
NSString* const NSURLErrorFailingURLErrorKey = reinterpret_cast<NSString*>(&failing_url_key_storage);

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) noexcept {
  const std::uint64_t base = when == DISPATCH_TIME_NOW ? state().now_ns : when;
  return base + static_cast<std::uint64_t>(std::max<int64_t>(delta, 0));
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) noexcept {
  if (reinterpret_cast<void*>(queue) != static_cast<void*>(&_dispatch_main_q)) {
    brindel::test::macos::record("dispatch_after to a queue other than the main queue");
    return;
  }
  state().timers.push_back({when, state().timer_order++, Block_copy(block)});
}

nw_path_monitor_t nw_path_monitor_create(void) {
  return static_cast<nw_path_monitor_t>(class_createInstance(objc_getClass("BrindelStandInPathMonitor"), 0));
}

void nw_path_monitor_set_update_handler(nw_path_monitor_t, nw_path_monitor_update_handler_t handler) {
  state().path_handler = Block_copy(handler);
}

void nw_path_monitor_set_queue(nw_path_monitor_t, dispatch_queue_t queue) {
  state().path_main_queue = reinterpret_cast<void*>(queue) == static_cast<void*>(&_dispatch_main_q);
}

void nw_path_monitor_start(nw_path_monitor_t) { state().path_started = true; }

void nw_path_monitor_cancel(nw_path_monitor_t) { state().path_cancelled = true; }

nw_path_status_t nw_path_get_status(nw_path_t path) {
  return state().paths[path] ? nw_path_status_satisfied : nw_path_status_unsatisfied;
}

// The GNU runtime's object files name each class they send messages to or derive from, and
// the class's own module defines the name. These classes are made at run time (above), so
// the names are defined here.
extern "C" {
char __objc_class_name_NSString;
char __objc_class_name_NSView;
char __objc_class_name_NSObject;
char __objc_class_name_NSFont;
char __objc_class_name_NSButton;
char __objc_class_name_NSTextField;
char __objc_class_name_NSAlert;
char __objc_class_name_NSURL;
char __objc_class_name_NSURLRequest;
char __objc_class_name_NSEvent;
}
