/*
 * Treats a page title as a possible command: a permission request or a notification with a JSON
 * payload goes to the notifier, and other titles go to the unread badge.
 */
#include "core/notifications/title_command.hpp"

#include "core/guard.hpp"
#include "core/unread_badge.hpp"
#include "core/notifications/payload.hpp"

namespace brindel::notifications {

bool handle_title_command(std::string_view title, Notifier& notifier) {
  if (title == kPermissionCommand) {
    notifier.request_permission();
    return true;
  }
  if (title.substr(0, kNotifyPrefix.size()) != kNotifyPrefix) return false;
  auto payload = read_notification_payload(title.substr(kNotifyPrefix.size()));
  // A payload that cannot be read makes this an ordinary title, so the caller passes it to the
  // badge.
  if (!payload) return false;
  notifier.show_notification(std::move(payload->title), std::move(payload->body),
                             std::move(payload->tag));
  return true;
}

// A title the page controls must never take the shell down.
void TitleHandler::on_title_changed(std::string_view title, bool commands_allowed) noexcept {
  guarded([&] {
    if (commands_allowed && handle_title_command(title, notifier_)) {
      // An unknown focus state (nullopt) does not request attention.
      if (window_.is_focused() == std::optional<bool>(false)) window_.request_attention();
      return;
    }
    update_badge_from_ordinary_title(title, window_, last_count_);
  });
}

}  // namespace brindel::notifications
