/*
 * Turns arbitrary bytes into a request identifier and that into a JSON string literal, and traps
 * when the literal's quoting does not hold. The click script is then built from the same
 * identifier and its result dropped.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/notifications/click.hpp"

// The literal must stay one JSON string: no raw control character, no unescaped quote.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view tag(reinterpret_cast<const char*>(data), size);
  const std::string id = brindel::notifications::request_identifier(tag);
  const std::string lit = brindel::notifications::json_string_literal(id);
  if (lit.size() < 2 || lit.front() != '"' || lit.back() != '"') __builtin_trap();
  bool escaped = false;
  for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
    const auto c = static_cast<unsigned char>(lit[i]);
    if (c < 0x20) __builtin_trap();
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      __builtin_trap();
    }
  }
  // A backslash still open here would escape the closing quote.
  if (escaped) __builtin_trap();
  (void)brindel::notifications::click_callback_script(id);
  return 0;
}
