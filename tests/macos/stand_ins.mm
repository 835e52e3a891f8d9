#include "stand_ins.hpp"

#include <Block.h>
#include <dispatch/dispatch.h>
#include <objc/runtime.h>

#include <deque>

#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace brindel::test::macos {
namespace {

using AuthorisationHandler = void (^)(BOOL granted, id error);
using AddRequestHandler = void (^)(id error);

struct Content {
  std::optional<std::string> title;
  std::optional<std::string> body;
  id sound = nil;
};

struct Request {
  id identifier = nil;
  id content = nil;
  id trigger = nil;
};

struct State {
  std::mutex mutex;
  StandInOptions options;
  std::vector<std::string> log;
  std::vector<unsigned long> authorisation_options;
  std::vector<PostedRequest> posted;
  std::vector<id> delegates;
  int activations = 0;
  int activations_off_main_thread = 0;
  std::thread::id main_thread;
  std::deque<dispatch_block_t> main_queue;
  std::vector<AuthorisationHandler> pending;
  std::map<id, std::string> strings;
  std::map<id, Content> contents;
  std::map<id, Request> requests;
  std::map<id, id> notification_of_response;
  std::map<id, id> request_of_notification;
  id bundle = nil;
  id centre = nil;
  id application = nil;
  id default_sound = nil;
};

State& state() {
  static State s;
  return s;
}

const char* class_name_of(id object) { return class_getName(object_getClass(object)); }

void log_message(id receiver, SEL cmd, const std::string& value = {}) {
  // A class method's receiver is the class; its isa is the metaclass of the same name.
  std::string entry = std::string(class_name_of(receiver)) + "." + sel_getName(cmd);
  if (!value.empty()) entry += "=" + value;
  std::lock_guard lock(state().mutex);
  state().log.push_back(std::move(entry));
}

std::optional<std::string> text_of(id string) {
  std::lock_guard lock(state().mutex);
  auto it = state().strings.find(string);
  if (it == state().strings.end()) return std::nullopt;
  return it->second;
}

template <class F>
void add_instance_method(Class cls, const char* name, F* fn, const char* types) {
  class_addMethod(cls, sel_registerName(name), reinterpret_cast<IMP>(fn), types);
}

template <class F>
void add_class_method(Class cls, const char* name, F* fn, const char* types) {
  class_addMethod(object_getClass(reinterpret_cast<id>(cls)), sel_registerName(name),
                  reinterpret_cast<IMP>(fn), types);
}

// What NSString accepts as UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) { ++i; continue; }
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; cp = lead & 0x07; }
    else return false;
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

bool wanted(const char* name) { return state().options.missing.count(name) == 0; }

Class make_class(Class superclass, const char* name) {
  return objc_allocateClassPair(superclass, name, 0);
}

Class root_class() {
  static Class root = [] {
    Class cls = make_class(Nil, "NSObject");
    add_class_method(cls, "alloc", +[](id self, SEL) -> id {
      return class_createInstance(reinterpret_cast<Class>(self), 0);
    }, "@@:");
    add_class_method(cls, "new", +[](id self, SEL cmd) -> id {
      log_message(self, cmd);
      return class_createInstance(reinterpret_cast<Class>(self), 0);
    }, "@@:");
    add_instance_method(cls, "init", +[](id self, SEL) -> id { return self; }, "@@:");
    add_instance_method(cls, "retain", +[](id self, SEL) -> id { return self; }, "@@:");
    add_instance_method(cls, "autorelease", +[](id self, SEL) -> id { return self; }, "@@:");
    add_instance_method(cls, "release", +[](id, SEL) {}, "v@:");
    objc_registerClassPair(cls);
    return cls;
  }();
  return root;
}

void register_string(Class root) {
  Class cls = make_class(root, "NSString");
  add_instance_method(cls, "initWithBytes:length:encoding:",
                      +[](id self, SEL, const void* bytes, unsigned long length, unsigned long encoding) -> id {
                        std::string text(static_cast<const char*>(bytes), length);
                        if (encoding != 4 || !valid_utf8(text)) return nil;
                        std::lock_guard lock(state().mutex);
                        state().strings[self] = std::move(text);
                        return self;
                      }, "@@:r^vQQ");
  add_instance_method(cls, "UTF8String", +[](id self, SEL) -> const char* {
    std::lock_guard lock(state().mutex);
    auto it = state().strings.find(self);
    return it == state().strings.end() ? nullptr : it->second.c_str();
  }, "r*@:");
  objc_registerClassPair(cls);
}

void register_bundle(Class root) {
  Class cls = make_class(root, "NSBundle");
  add_class_method(cls, "mainBundle", +[](id self, SEL cmd) -> id {
    log_message(self, cmd);
    return state().bundle;
  }, "@@:");
  add_instance_method(cls, "bundleIdentifier", +[](id self, SEL cmd) -> id {
    log_message(self, cmd);
    const auto& identifier = state().options.bundle_identifier;
    return identifier ? make_string(*identifier) : nil;
  }, "@@:");
  objc_registerClassPair(cls);
  state().bundle = class_createInstance(cls, 0);
}

void deliver(AuthorisationHandler handler, bool grant) {
  handler(grant ? YES : NO, nil);
}

void register_centre(Class root) {
  Class cls = make_class(root, "UNUserNotificationCenter");
  add_class_method(cls, "currentNotificationCenter", +[](id self, SEL cmd) -> id {
    log_message(self, cmd);
    return state().centre;
  }, "@@:");
  add_instance_method(cls, "setDelegate:", +[](id self, SEL cmd, id delegate) {
    log_message(self, cmd);
    std::lock_guard lock(state().mutex);
    state().delegates.push_back(delegate);
  }, "v@:@");
  add_instance_method(cls, "requestAuthorizationWithOptions:completionHandler:",
                      +[](id self, SEL cmd, unsigned long options, AuthorisationHandler answer) {
                        log_message(self, cmd, std::to_string(options));
                        bool defer = false;
                        bool grant = false;
                        {
                          std::lock_guard lock(state().mutex);
                          state().authorisation_options.push_back(options);
                          defer = state().options.defer_answers;
                          grant = state().options.grant;
                          if (defer) state().pending.push_back(Block_copy(answer));
                        }
                        if (!defer) deliver(answer, grant);
                      }, "v@:Q@?");
  add_instance_method(cls, "addNotificationRequest:withCompletionHandler:",
                      +[](id self, SEL cmd, id request, AddRequestHandler handler) {
                        log_message(self, cmd);
                        PostedRequest posted;
                        Request stored;
                        Content content;
                        {
                          std::lock_guard lock(state().mutex);
                          stored = state().requests[request];
                          content = state().contents[stored.content];
                          posted.identifier = state().strings[stored.identifier];
                        }
                        posted.title = content.title;
                        posted.body = content.body;
                        posted.default_sound = content.sound != nil && content.sound == state().default_sound;
                        posted.has_trigger = stored.trigger != nil;
                        {
                          std::lock_guard lock(state().mutex);
                          state().posted.push_back(posted);
                        }
                        if (handler != nullptr) handler(nil);
                      }, "v@:@@?");
  objc_registerClassPair(cls);
  state().centre = class_createInstance(cls, 0);
}

void register_content(Class root) {
  Class cls = make_class(root, "UNMutableNotificationContent");
  add_instance_method(cls, "setTitle:", +[](id self, SEL cmd, id text) {
    log_message(self, cmd);
    auto value = text_of(text);
    std::lock_guard lock(state().mutex);
    state().contents[self].title = value;
  }, "v@:@");
  add_instance_method(cls, "setBody:", +[](id self, SEL cmd, id text) {
    log_message(self, cmd);
    auto value = text_of(text);
    std::lock_guard lock(state().mutex);
    state().contents[self].body = value;
  }, "v@:@");
  add_instance_method(cls, "setSound:", +[](id self, SEL cmd, id sound) {
    log_message(self, cmd);
    std::lock_guard lock(state().mutex);
    state().contents[self].sound = sound;
  }, "v@:@");
  objc_registerClassPair(cls);
}

void register_sound(Class root) {
  Class cls = make_class(root, "UNNotificationSound");
  add_class_method(cls, "defaultSound", +[](id self, SEL cmd) -> id {
    log_message(self, cmd);
    return state().default_sound;
  }, "@@:");
  objc_registerClassPair(cls);
  state().default_sound = class_createInstance(cls, 0);
}

void register_request(Class root) {
  Class cls = make_class(root, "UNNotificationRequest");
  add_class_method(cls, "requestWithIdentifier:content:trigger:",
                   +[](id self, SEL cmd, id identifier, id content, id trigger) -> id {
                     log_message(self, cmd);
                     id request = class_createInstance(reinterpret_cast<Class>(self), 0);
                     std::lock_guard lock(state().mutex);
                     state().requests[request] = Request{identifier, content, trigger};
                     return request;
                   }, "@@:@@@");
  add_instance_method(cls, "identifier", +[](id self, SEL) -> id {
    std::lock_guard lock(state().mutex);
    return state().requests[self].identifier;
  }, "@@:");
  objc_registerClassPair(cls);
}

void register_response_classes(Class root) {
  Class notification = make_class(root, "UNNotification");
  add_instance_method(notification, "request", +[](id self, SEL) -> id {
    std::lock_guard lock(state().mutex);
    return state().request_of_notification[self];
  }, "@@:");
  objc_registerClassPair(notification);
  Class response = make_class(root, "UNNotificationResponse");
  add_instance_method(response, "notification", +[](id self, SEL) -> id {
    std::lock_guard lock(state().mutex);
    return state().notification_of_response[self];
  }, "@@:");
  objc_registerClassPair(response);
}

void register_application(Class root) {
  Class cls = make_class(root, "NSApplication");
  add_class_method(cls, "sharedApplication", +[](id self, SEL cmd) -> id {
    log_message(self, cmd);
    return state().application;
  }, "@@:");
  add_instance_method(cls, "activateIgnoringOtherApps:", +[](id self, SEL cmd, BOOL flag) {
    log_message(self, cmd, flag ? "YES" : "NO");
    std::lock_guard lock(state().mutex);
    if (flag) ++state().activations;
    if (std::this_thread::get_id() != state().main_thread) ++state().activations_off_main_thread;
  }, "v@:C");
  objc_registerClassPair(cls);
  state().application = class_createInstance(cls, 0);
}

}  // namespace

void install_stand_ins(const StandInOptions& options) {
  state().options = options;
  state().main_thread = std::this_thread::get_id();
  Class root = root_class();
  register_string(root);
  register_response_classes(root);
  if (wanted("NSBundle")) register_bundle(root);
  if (wanted("UNUserNotificationCenter")) register_centre(root);
  if (wanted("UNMutableNotificationContent")) register_content(root);
  if (wanted("UNNotificationSound")) register_sound(root);
  if (wanted("UNNotificationRequest")) register_request(root);
  if (wanted("NSApplication")) register_application(root);
}

std::vector<std::string> messages() {
  std::lock_guard lock(state().mutex);
  return state().log;
}

std::vector<unsigned long> authorisation_options() {
  std::lock_guard lock(state().mutex);
  return state().authorisation_options;
}

std::vector<PostedRequest> posted_requests() {
  std::lock_guard lock(state().mutex);
  return state().posted;
}

std::vector<id> delegates_set() {
  std::lock_guard lock(state().mutex);
  return state().delegates;
}

int activations() {
  std::lock_guard lock(state().mutex);
  return state().activations;
}

int activations_off_main_thread() {
  std::lock_guard lock(state().mutex);
  return state().activations_off_main_thread;
}

std::size_t run_main_queue() {
  std::size_t ran = 0;
  for (;;) {
    dispatch_block_t block = nullptr;
    {
      std::lock_guard lock(state().mutex);
      if (state().main_queue.empty()) return ran;
      block = state().main_queue.front();
      state().main_queue.pop_front();
    }
    block();
    Block_release(block);
    ++ran;
  }
}

void answer_pending_authorisations() {
  std::vector<AuthorisationHandler> pending;
  bool grant = false;
  {
    std::lock_guard lock(state().mutex);
    pending.swap(state().pending);
    grant = state().options.grant;
  }
  // The notification centre answers on a thread of its own choosing.
  std::thread([pending, grant] {
    for (AuthorisationHandler handler : pending) {
      deliver(handler, grant);
      Block_release(handler);
    }
  }).join();
}

id make_string(const std::string& text) {
  Class cls = objc_getClass("NSString");
  id blank = class_createInstance(cls, 0);
  std::lock_guard lock(state().mutex);
  state().strings[blank] = text;
  return blank;
}

id make_response(std::optional<std::string> identifier, bool with_request, bool with_notification) {
  id identifier_text = identifier ? make_string(*identifier) : nil;
  id request = nil;
  if (with_request) {
    if (Class request_class = objc_getClass("UNNotificationRequest"); request_class != Nil) {
      request = class_createInstance(request_class, 0);
      std::lock_guard lock(state().mutex);
      state().requests[request] = Request{identifier_text, nil, nil};
    }
  }
  id notification = nil;
  if (with_notification) {
    notification = class_createInstance(objc_getClass("UNNotification"), 0);
    std::lock_guard lock(state().mutex);
    state().request_of_notification[notification] = request;
  }
  id response = class_createInstance(objc_getClass("UNNotificationResponse"), 0);
  std::lock_guard lock(state().mutex);
  state().notification_of_response[response] = notification;
  return response;
}

std::optional<std::string> string_value(id string) { return text_of(string); }

void record(std::string entry) {
  std::lock_guard lock(state().mutex);
  state().log.push_back(std::move(entry));
}

}  // namespace brindel::test::macos

// libdispatch's main queue, as far as the service uses it: a block waits until the test runs
// the queue on the thread that installed the stand-ins, the process's main thread.
struct dispatch_queue_s {
  int unused;
};
struct dispatch_queue_s _dispatch_main_q;

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) noexcept {
  using brindel::test::macos::record;
  if (reinterpret_cast<void*>(queue) != static_cast<void*>(&_dispatch_main_q)) {
    record("dispatch_async to a queue other than the main queue");
    return;
  }
  dispatch_block_t copy = Block_copy(block);
  std::lock_guard lock(brindel::test::macos::state().mutex);
  brindel::test::macos::state().main_queue.push_back(copy);
}
