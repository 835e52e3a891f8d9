#pragma once
// The folders the login and the rest of the website data live in, made ready before the
// engine uses them.
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/dbus/shell_notices.hpp"

namespace brindel::gtk {

struct WebsiteData {
  // Both folders exist: the engine may keep its data there. Where one cannot be made the
  // engine must not be given it: its sandbox fails to start a web process over a path that
  // is no folder, and the whole process ends with it.
  bool folders = true;
  // In words for the user, why the login will not last beyond this run; empty when it will.
  std::string trouble;
};

// Main loop only, before the web context is made (see web_context.hpp for the folders).
// Creates the data and cache folders under `app_id`, readable by this user alone (0700,
// also when an existing one was looser), and the cookie store, a file only this user may
// read or write (0600).
[[nodiscard]] WebsiteData prepare_website_data(std::string_view app_id);

// Watches the room left on the disk that holds the website data, from the start on, and
// tells the user once (a notice, and a line on standard error) when it has run out: the
// engine's stores then lose what they write, a renewed login among it, without a word.
// Main loop only; watching ends with the object.
class WebsiteDataRoom {
 public:
  static std::unique_ptr<WebsiteDataRoom> watch(std::string_view app_id,
                                                std::shared_ptr<notifications::freedesktop::ShellNotices> notices);
  ~WebsiteDataRoom();
  WebsiteDataRoom(const WebsiteDataRoom&) = delete;
  WebsiteDataRoom& operator=(const WebsiteDataRoom&) = delete;

  struct State;

 private:
  explicit WebsiteDataRoom(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace brindel::gtk
