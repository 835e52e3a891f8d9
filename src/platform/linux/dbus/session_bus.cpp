#include "platform/linux/dbus/session_bus.hpp"

namespace brindel::gtk {

std::shared_ptr<SessionBus> SessionBus::connect() {
  std::shared_ptr<SessionBus> bus(new SessionBus());
  auto* weak = new std::weak_ptr<SessionBus>(bus);
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<SessionBus>> weak_self(static_cast<std::weak_ptr<SessionBus>*>(data));
        GError* error = nullptr;
        GDBusConnection* connection = g_bus_get_finish(result, &error);
        g_clear_error(&error);
        auto self = weak_self->lock();
        if (!self) {
          if (connection) g_object_unref(connection);
          return;
        }
        self->connection_ = GObjectPtr<GDBusConnection>::adopt(connection);
        self->state_ = connection ? State::Connected : State::Failed;
        auto waiting = std::move(self->waiting_);
        if (connection) {
          for (auto& work : waiting) {
            try {
              work(connection);
            } catch (...) {
            }
          }
        }
      },
      weak);
  return bus;
}

void SessionBus::with_connection(std::function<void(GDBusConnection*)> work) {
  switch (state_) {
    case State::Connecting:
      waiting_.push_back(std::move(work));
      break;
    case State::Connected:
      work(connection_.get());
      break;
    case State::Failed:
      break;
  }
}

}  // namespace brindel::gtk
