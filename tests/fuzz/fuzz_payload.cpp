#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/notifications/payload.hpp"
#include "core/unicode.hpp"

namespace {

// What the desktop's notification strings take: UTF-8 with no NUL in it.
bool carriable(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    const auto c = brindel::unicode::decode_utf8(text, pos, length);
    if (!c || *c == 0) return false;
    pos += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto payload = brindel::notifications::read_notification_payload(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (payload && payload->title.size() > size) __builtin_trap();
  // No NUL byte gets through: the reader would stop there and take the rest on trust.
  if (payload && size > 0 && std::memchr(data, 0, size) != nullptr) __builtin_trap();
  if (payload && !(carriable(payload->title) && carriable(payload->body) && carriable(payload->tag))) {
    __builtin_trap();
  }
  return 0;
}
