#pragma once
// Notifications of the shell's own (not the page's), such as the end of a download, through
// the org.freedesktop.Notifications service, and showing a file in the file manager through
// org.freedesktop.FileManager1. Main loop only.
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/dbus/session_bus.hpp"

namespace brindel::notifications::freedesktop {

class ShellNotices {
 public:
  ShellNotices(std::shared_ptr<gtk::SessionBus> bus, std::string app_name, std::string desktop_entry);
  ~ShellNotices();
  ShellNotices(const ShellNotices&) = delete;
  ShellNotices& operator=(const ShellNotices&) = delete;

  // Posts one notification; `on_click`, when given, runs on the main loop when the user
  // clicks it. Each notice stands alone: none replaces another, nor any of the page's.
  void post(std::string summary, std::string body, std::function<void()> on_click);

  // Asks the file manager to show the file at `file_uri` in its folder; runs `fallback`
  // when there is no bus or no file manager answers.
  void show_in_file_manager(std::string file_uri, std::function<void()> fallback);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace brindel::notifications::freedesktop
