/*
 * Feeds arbitrary bytes as a window title to the unread counter and traps on a negative count.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/unread_badge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto count = brindel::unread_count_from_title(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (count && *count < 0) __builtin_trap();
  return 0;
}
