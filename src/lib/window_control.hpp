#pragma once
// What the title handler needs of the main window. The platform layer implements it;
// tests drive the core with fakes.
#include <cstdint>
#include <optional>

namespace brindel {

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
