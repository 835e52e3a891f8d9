#pragma once
// What the core asks of a desktop backend: control over the main window, and a
// notification service. The backends implement these; the unit tests drive the core
// with fakes.
#include <cstdint>
#include <optional>
#include <string>

namespace brindel {

// What the title handler needs of the main window. Every operation may be called from
// any thread.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // Whether the main window has focus; none when the query failed.
  [[nodiscard]] virtual std::optional<bool> is_focused() = 0;
  // The informational kind: draws the eye once, does not demand it.
  virtual void request_attention() = 0;
  // The launcher badge; none removes it.
  virtual void set_badge_count(std::optional<std::int64_t> count) = 0;
};

}  // namespace brindel

namespace brindel::notifications {

// The notification service as the title-command bridge sees it. Neither call reports
// an outcome: a notification that cannot be posted looks like one that was. Both are
// called on the backend's main (event-loop) thread only.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void show_notification(std::string title, std::string body, std::string tag) = 0;
  virtual void request_permission() = 0;
};

}  // namespace brindel::notifications
