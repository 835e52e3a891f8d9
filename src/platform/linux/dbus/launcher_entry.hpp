#pragma once
// The unread badge as the com.canonical.Unity.LauncherEntry "Update" signal, which docks
// and panels on Linux show on the application's launcher. Every dock and panel on the bus
// receives each one, so one goes out only when what the launcher shows changes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/unread_badge.hpp"
#include "platform/linux/dbus/session_bus.hpp"

namespace brindel::notifications::freedesktop {

class LauncherEntry {
 public:
  LauncherEntry(std::shared_ptr<gtk::SessionBus> bus, std::string desktop_entry_file)
      : bus_(std::move(bus)), app_uri_("application://" + std::move(desktop_entry_file)) {}
  // Main loop only. None hides the count.
  void set_count(std::optional<std::int64_t> count);

 private:
  std::shared_ptr<gtk::SessionBus> bus_;
  std::string app_uri_;
  LauncherBadgeUpdates updates_;
};

}  // namespace brindel::notifications::freedesktop
