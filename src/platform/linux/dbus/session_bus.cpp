/*
 * Asks GIO for the session bus once, asynchronously, and queues work until that attempt settles;
 * from then on work runs at once or is dropped.
 */
#include "platform/linux/dbus/session_bus.hpp"

#include "core/guard.hpp"
#include "platform/linux/dbus/async_call.hpp"

namespace brindel::gtk {

std::shared_ptr<SessionBus> SessionBus::connect() {
  std::shared_ptr<SessionBus> bus(new SessionBus());
  using Connect = AsyncCall<SessionBus, GObjectPtr<GDBusConnection>>;
  Connect::run(
      bus, [](GAsyncReadyCallback callback, gpointer data) { g_bus_get(G_BUS_TYPE_SESSION, nullptr, callback, data); },
      [](GObject*, GAsyncResult* result) {
        // A failed attempt gives null here, its reason discarded, and connected() turns that null
        // into Failed.
        return GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
      },
      [](SessionBus& self, GObjectPtr<GDBusConnection> connection) { self.connected(std::move(connection)); });
  return bus;
}

void SessionBus::connected(GObjectPtr<GDBusConnection> connection) {
  connection_ = std::move(connection);
  state_ = connection_ ? State::Connected : State::Failed;
  // Emptied after the state is set: work that calls with_connection() again runs at once instead
  // of growing the list being looped over. Without a bus, the return destroys the queued work
  // unrun.
  auto waiting = std::move(waiting_);
  if (!connection_) return;
  // One waiter's failure is its own: the others still get the connection.
  for (auto& work : waiting) {
    guarded([&] { work(connection_.get()); });
  }
}

void SessionBus::with_connection(std::function<void(GDBusConnection*)> work) {
  switch (state_) {
    case State::Connecting:
      waiting_.push_back(std::move(work));
      break;
    case State::Connected:
      // Runs before with_connection() returns, and unlike queued work its exceptions reach the
      // caller.
      work(connection_.get());
      break;
    case State::Failed:
      break;
  }
}

}  // namespace brindel::gtk
