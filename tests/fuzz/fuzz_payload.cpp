#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/notifications/payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto payload = brindel::notifications::read_notification_payload(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (payload && payload->title.size() > size) __builtin_trap();
  return 0;
}
