#pragma once
// The session bus, connected without blocking the main loop. Work that needs it waits
// for the connection; when there is no bus, the work is dropped. Main loop only.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/linux/glib/glib_ptr.hpp"

namespace brindel::gtk {

class SessionBus : public std::enable_shared_from_this<SessionBus> {
 public:
  static std::shared_ptr<SessionBus> connect();
  // Runs `work` with the connection: now, once connected, or never when there is no bus.
  void with_connection(std::function<void(GDBusConnection*)> work);

 private:
  SessionBus() = default;
  void connected(GObjectPtr<GDBusConnection> connection);
  enum class State { Connecting, Connected, Failed };
  State state_ = State::Connecting;
  GObjectPtr<GDBusConnection> connection_;
  std::vector<std::function<void(GDBusConnection*)>> waiting_;
};

}  // namespace brindel::gtk
