#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/ports.hpp"

namespace brindel::notifications {

inline constexpr std::string_view kPermissionCommand = "__BRINDEL_NOTIFY_PERMISSION__";
inline constexpr std::string_view kNotifyPrefix = "__BRINDEL_NOTIFY__:";

// True when the title was a title command and was acted on.
bool handle_title_command(std::string_view title, Notifier& notifier);

// The main window's title handler: title commands reach the notifier, every other title
// feeds the unread badge.
class TitleHandler {
 public:
  TitleHandler(Notifier& notifier, WindowControl& window) noexcept
      : notifier_(notifier), window_(window) {}

  // `commands_allowed` is false while the main frame shows a page of another origin:
  // such a page must not raise notifications or permission prompts through its title,
  // so its titles count as ordinary ones.
  void on_title_changed(std::string_view title, bool commands_allowed) noexcept;

  [[nodiscard]] std::int64_t last_unread_count() const noexcept { return last_count_.load(); }

 private:
  Notifier& notifier_;
  WindowControl& window_;
  std::atomic<std::int64_t> last_count_{0};
};

}  // namespace brindel::notifications
