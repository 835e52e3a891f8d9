#pragma once
// A window that records what the title handler asks of it.
#include <optional>
#include <vector>

#include "core/ports.hpp"

namespace brindel::testing {

struct FakeWindow : WindowControl {
  std::optional<bool> focused = false;
  int attention = 0;
  std::vector<std::optional<std::int64_t>> badges;
  std::optional<bool> is_focused() override { return focused; }
  void request_attention() override { ++attention; }
  void set_badge_count(std::optional<std::int64_t> count) override { badges.push_back(count); }
};

}  // namespace brindel::testing
