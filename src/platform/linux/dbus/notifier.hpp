#pragma once
// Native notifications through the org.freedesktop.Notifications service.
#include <functional>
#include <memory>
#include <string>

#include "core/ports.hpp"
#include "platform/linux/dbus/session_bus.hpp"

namespace brindel::notifications::freedesktop {

class FreedesktopNotifier final : public Notifier {
 public:
  // `activate` runs on the main loop before a click reaches the click handler, with the
  // activation token the server sent for it (empty when it sent none).
  FreedesktopNotifier(std::shared_ptr<gtk::SessionBus> bus, std::string app_name,
                      std::string desktop_entry, std::function<void(const std::string&)> activate);
  ~FreedesktopNotifier() override;
  FreedesktopNotifier(const FreedesktopNotifier&) = delete;
  FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

  void show_notification(std::string title, std::string body, std::string tag) override;
  void request_permission() override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace brindel::notifications::freedesktop
