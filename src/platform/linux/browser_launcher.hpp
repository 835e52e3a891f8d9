#pragma once
// Launches of the system's URL opener on the page's behalf: within what the user's presses
// allow (see core/launch_guard.hpp), and never silently failing. A launch the user clicked
// for carries the token that lets the browser come forward. Main loop only.
#include <memory>
#include <string>

#include "core/launch_guard.hpp"
#include "core/url/url.hpp"
#include "platform/linux/dbus/shell_notices.hpp"

namespace brindel::gtk {

class BrowserLauncher {
 public:
  BrowserLauncher(std::string opener, std::shared_ptr<notifications::freedesktop::ShellNotices> notices);

  // Hands `url` to the opener when the guard lets it through. A URL too long for the
  // opener is not handed over, and an opener that is missing, cannot run or fails is told
  // once per run: both in a notice of the shell.
  void open(const url::Url& url, const navigation::LaunchSource& source);

  // A press of a key or a button in the window; called while GTK handles its event.
  void user_input() noexcept;

  struct State;

 private:
  std::shared_ptr<State> state_;  // shared with the exit watches of running openers
};

}  // namespace brindel::gtk
