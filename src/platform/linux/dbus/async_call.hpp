#pragma once
// Asynchronous GIO calls whose answer goes to an owner held weakly. An owner that is gone
// when the answer comes is neither kept alive nor called, and what the call produced is
// released either way. Exceptions stop here: a GLib callback never sees one.
#include <gio/gio.h>

#include <functional>
#include <memory>

#include "core/guard.hpp"
#include "platform/linux/glib/glib_ptr.hpp"

namespace brindel::gtk {

template <class Owner, class Outcome>
class AsyncCall {
 public:
  using Start = std::function<void(GAsyncReadyCallback callback, gpointer data)>;
  using Finish = std::function<Outcome(GObject* source, GAsyncResult* result)>;
  using Done = std::function<void(Owner& owner, Outcome outcome)>;

  // `start` begins the operation with the callback and its data; `finish` collects the
  // outcome (always, so that it is owned); `done` gets it while `owner` lives.
  static void run(std::weak_ptr<Owner> owner, const Start& start, Finish finish, Done done) {
    auto call = std::unique_ptr<AsyncCall>(new AsyncCall(std::move(owner), std::move(finish), std::move(done)));
    start(&AsyncCall::ready, call.release());
  }

 private:
  AsyncCall(std::weak_ptr<Owner> owner, Finish finish, Done done)
      : owner_(std::move(owner)), finish_(std::move(finish)), done_(std::move(done)) {}

  static void ready(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<AsyncCall> call(static_cast<AsyncCall*>(data));
    guarded([&] {
      Outcome outcome = call->finish_(source, result);
      if (auto owner = call->owner_.lock()) call->done_(*owner, std::move(outcome));
    });
  }

  std::weak_ptr<Owner> owner_;
  Finish finish_;
  Done done_;
};

struct DBusMethod {
  const char* bus_name;
  const char* path;
  const char* interface;
  const char* name;
};

// How long a desktop service gets to answer. GDBus would wait 25 s, and a caller that
// sends one call at a time would stand still that long behind a stuck service.
inline constexpr int kDBusCallTimeoutMs = 4000;
// A call whose answer is waited for however long it takes (a GDBus timeout of G_MAXINT):
// the caller bounds how many of those it keeps, and cancels them when they are moot.
inline constexpr int kDBusNoTimeout = G_MAXINT;

// Calls `method` with `args` (a floating reference is consumed) and hands `done` the
// reply of `reply_type`, or null when the call failed, was cancelled through `cancellable`
// or was not answered in time.
template <class Owner>
void call_method(GDBusConnection* connection, std::weak_ptr<Owner> owner, const DBusMethod& method,
                 GVariant* args, const GVariantType* reply_type,
                 std::function<void(Owner& owner, VariantPtr reply)> done,
                 int timeout_ms = kDBusCallTimeoutMs, GCancellable* cancellable = nullptr) {
  AsyncCall<Owner, VariantPtr>::run(
      std::move(owner),
      [&](GAsyncReadyCallback callback, gpointer data) {
        g_dbus_connection_call(connection, method.bus_name, method.path, method.interface, method.name,
                               args, reply_type, G_DBUS_CALL_FLAGS_NONE, timeout_ms, cancellable, callback,
                               data);
      },
      [](GObject* source, GAsyncResult* result) {
        return VariantPtr(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
      },
      std::move(done));
}

// User data for a GLib registration that takes a destroy notify (signal subscriptions):
// a weak reference to the owner, freed by GLib with the registration.
template <class Owner>
struct WeakUserData {
  static gpointer make(const std::shared_ptr<Owner>& owner) { return new std::weak_ptr<Owner>(owner); }
  static void destroy(gpointer data) noexcept { delete static_cast<std::weak_ptr<Owner>*>(data); }
  static std::shared_ptr<Owner> lock(gpointer data) noexcept {
    return static_cast<std::weak_ptr<Owner>*>(data)->lock();
  }
};

}  // namespace brindel::gtk
