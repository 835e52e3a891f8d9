#pragma once
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brindel::notifications {

struct NotificationPayload {
  std::string title;
  std::string body;
  std::string tag;
};

// Reads the JSON of a notify command: an object with the string keys "title" (required),
// "body" and "tag", or an array of one to three strings read in that order.
[[nodiscard]] Result<NotificationPayload> read_notification_payload(std::string_view json);

}  // namespace brindel::notifications
