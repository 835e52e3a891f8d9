#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/notifications/payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto payload = brindel::notifications::read_notification_payload(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (payload && payload->title.size() > size) __builtin_trap();
  // No NUL byte gets through: the reader would stop there and take the rest on trust.
  if (payload && size > 0 && std::memchr(data, 0, size) != nullptr) __builtin_trap();
  return 0;
}
