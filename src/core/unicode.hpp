#pragma once
// The few Unicode facts the shell needs about page-controlled text.
#include <cstddef>
#include <optional>
#include <string_view>

namespace brindel::unicode {

// The Unicode White_Space property.
[[nodiscard]] constexpr bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the well-formed UTF-8 sequence at `pos`; none when the bytes there are not one.
// On success `length` is its byte length.
[[nodiscard]] std::optional<char32_t> decode_utf8(std::string_view text, std::size_t pos,
                                                  std::size_t& length) noexcept;

// Length in bytes of the run of White_Space characters at the start of `text`.
[[nodiscard]] std::size_t leading_white_space(std::string_view text) noexcept;

// `text` without White_Space at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace brindel::unicode
