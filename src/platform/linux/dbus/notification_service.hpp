#pragma once
// What the page's notifications and the shell's own notices both need to know of the
// org.freedesktop.Notifications service.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/linux/dbus/async_call.hpp"

namespace brindel::notifications::freedesktop {

inline constexpr const char* kNotificationsBusName = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
inline constexpr const char* kNotificationsInterface = "org.freedesktop.Notifications";
inline constexpr gtk::DBusMethod kGetCapabilities{kNotificationsBusName, kNotificationsPath,
                                                  kNotificationsInterface, "GetCapabilities"};
inline constexpr gtk::DBusMethod kNotify{kNotificationsBusName, kNotificationsPath, kNotificationsInterface,
                                         "Notify"};

// Whether a GetCapabilities reply says the server reads the body as markup, which page
// text must never become.
[[nodiscard]] bool reads_markup(GVariant* capabilities);

// The server process: the unique bus name that owns the service name. Notification ids,
// activation tokens and capabilities belong to one such process; when another one takes
// over, they mean nothing any more (its ids start over and may equal old ones). Fed by a
// watch of the service name, it says when all of that must be forgotten.
class ServerOwner {
 public:
  // Each returns true when the server changed, so what the old one said is to be dropped.
  // From nobody to someone is no change: a call made while the name had no owner started
  // this very server.
  bool appeared(const gchar* unique_name);
  bool vanished();

  // Whether a signal from `sender` speaks of this server's ids. While the owner is not
  // known yet, it is taken to be.
  [[nodiscard]] bool sent(const gchar* sender) const;
  [[nodiscard]] bool known() const { return !name_.empty(); }
  // Counts the changes of server: an answer that comes back in a later epoch than the
  // call was made in is from a server that has gone.
  [[nodiscard]] std::uint64_t epoch() const { return epoch_; }

 private:
  std::string name_;  // empty: nobody, or not known yet
  std::uint64_t epoch_ = 0;
};

// Calls to the server that still wait for their answer, however long that takes: a server
// stopped for a while (a debugger, a suspended session, a busy machine) answers them all
// when it goes on, and what an answer brings (the id a click will name) must find its
// caller then. Each can be cancelled: once the service name has another owner, or none,
// the answers of the one that went mean nothing. Main loop only.
class PendingCalls {
 public:
  struct Call {
    std::uint64_t key;
    GCancellable* cancellable;  // owned here until done() or a cancel
  };
  PendingCalls() = default;
  PendingCalls(const PendingCalls&) = delete;
  PendingCalls& operator=(const PendingCalls&) = delete;
  // Nobody is left to hear the answers.
  ~PendingCalls() { cancel_all(); }

  [[nodiscard]] Call add();
  // The call's answer came (or its failure, or its cancellation).
  void done(std::uint64_t key) noexcept { calls_.erase(key); }
  void cancel_all() noexcept;
  void cancel_oldest() noexcept;
  [[nodiscard]] std::size_t size() const noexcept { return calls_.size(); }

 private:
  std::map<std::uint64_t, gtk::GObjectPtr<GCancellable>> calls_;
  std::uint64_t next_ = 0;
};

}  // namespace brindel::notifications::freedesktop
