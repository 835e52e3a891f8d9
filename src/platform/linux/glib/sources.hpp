#pragma once
// Owners for main-loop sources and signal connections: a feature holds them as members and
// everything it started stops with it, so no timer fires into a feature that is gone and no
// handler outlives its data.
#include <glib-object.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "core/guard.hpp"
#include "platform/linux/glib/glib_ptr.hpp"

namespace brindel::gtk {

// One source of the default main context at a time: a timer, a repeating timer or an idle
// call. Starting another replaces the one pending; the owner's end removes it. Main loop
// only. The call runs guarded: what it throws stops here.
class Source {
 public:
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() { stop(); }

  // `fire` once, after `delay` (at once for zero or less).
  void once(std::chrono::milliseconds delay, std::function<void()> fire) {
    stop();
    const auto ms = delay.count() > 0 ? delay.count() : 0;
    attach(g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), &Source::dispatch,
                              new Call{this, std::move(fire), false}, &Source::release));
  }

  // `fire` every `period`, in whole seconds: GLib wakes the process for these together
  // with its other second-timers, which keeps an idle shell's wake-ups rare.
  void every(std::chrono::seconds period, std::function<void()> fire) {
    stop();
    attach(g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, static_cast<guint>(period.count()), &Source::dispatch,
                                      new Call{this, std::move(fire), true}, &Source::release));
  }

  // `fire` once, when the loop has nothing more urgent: after the callback that asked for
  // it has returned to the loop.
  void idle(std::function<void()> fire) {
    stop();
    attach(g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &Source::dispatch, new Call{this, std::move(fire), false},
                           &Source::release));
  }

  // Takes over a source someone else added (a Unix signal watch, say).
  void adopt(guint id) noexcept {
    stop();
    id_ = id;
  }

  void stop() noexcept {
    if (id_) g_source_remove(std::exchange(id_, 0U));
  }

  [[nodiscard]] bool active() const noexcept { return id_ != 0; }

 private:
  struct Call {
    Source* owner;
    std::function<void()> fire;
    bool repeats;
  };

  void attach(guint id) noexcept { id_ = id; }

  static gboolean dispatch(gpointer data) noexcept {
    auto* call = static_cast<Call*>(data);
    // Before the call: it may start the owner again, or end the owner. GLib keeps `call`
    // until this returns.
    const bool repeats = call->repeats;
    if (!repeats) call->owner->id_ = 0;
    guarded([call] { call->fire(); });
    return repeats ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  static void release(gpointer data) noexcept { delete static_cast<Call*>(data); }

  guint id_ = 0;
};

// The signal handlers one owner connected; each is disconnected with the owner, unless its
// instance went first.
class Connections {
 public:
  Connections() = default;
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  void connect(gpointer instance, const char* signal, GCallback callback, gpointer data) {
    list_.emplace_back(instance, g_signal_connect(instance, signal, callback, data));
  }

  void clear() noexcept { list_.clear(); }

 private:
  std::vector<SignalConnection> list_;
};

}  // namespace brindel::gtk
