#pragma once
// Stand-in classes registered under the real system names at run time (GNU Objective-C
// runtime), recording every message the notification service sends them. A process can
// register a class name only once, so every scenario runs in a child process of its own.
#include <objc/objc.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brindel::test::macos {

struct PostedRequest {
  std::string identifier;
  std::optional<std::string> title;
  std::optional<std::string> body;
  bool default_sound = false;
  bool has_trigger = false;
};

struct StandInOptions {
  // None: the main bundle has no bundle identifier.
  std::optional<std::string> bundle_identifier = "com.example.Brindel";
  // Names of classes not to register, as if the system lacked them.
  std::set<std::string> missing;
  // The answer to every authorisation request.
  bool grant = true;
  // Keep authorisation answers until answer_pending_authorisations() is called.
  bool defer_answers = false;
};

// Registers the stand-ins; call once, in the child, before anything else.
void install_stand_ins(const StandInOptions& options);

// What the stand-ins received, in order ("Class.selector" or "Class.selector=value").
std::vector<std::string> messages();
std::vector<unsigned long> authorisation_options();
std::vector<PostedRequest> posted_requests();
std::vector<id> delegates_set();
int activations();
// Activations that did not happen on the thread that installed the stand-ins.
int activations_off_main_thread();

// Runs the blocks the service queued on the main queue, in order, on the calling thread;
// returns how many ran.
std::size_t run_main_queue();

// Answers the deferred authorisation requests from a thread of their own.
void answer_pending_authorisations();

// Objects of the stand-in classes, for the delegate tests. nil text makes a nil identifier.
id make_string(const std::string& text);
id make_response(std::optional<std::string> identifier, bool with_request = true,
                 bool with_notification = true);

// The text of a stand-in NSString; none for nil or another object.
std::optional<std::string> string_value(id string);

// Adds an entry to the message log (the tests use it for the click handler and the
// completion handler, so the order of everything is in one place).
void record(std::string entry);

}  // namespace brindel::test::macos
