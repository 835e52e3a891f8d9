#pragma once
#include <string>

namespace brindel::notifications {

// The notification service as the title-command bridge sees it. Neither call reports
// an outcome: a notification that cannot be posted looks like one that was.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void show_notification(std::string title, std::string body, std::string tag) = 0;
  virtual void request_permission() = 0;
};

}  // namespace brindel::notifications
