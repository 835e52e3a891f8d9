/*
 * Supplies the character classes and the percent-encoder that the URL code builds on. Encoding is
 * driven by a set: in_encode_set decides for one byte, and the two append_encoded overloads add
 * either that byte or its escape to the caller's string. The remaining helpers classify and
 * convert ASCII without looking at the locale.
 */
#pragma once
// Pieces shared by the URL parser and the host parser.
#include <cstdint>
#include <string>
#include <string_view>

namespace brindel::url::detail {

enum class EncodeSet : std::uint8_t { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

[[nodiscard]] constexpr bool in_encode_set(unsigned char c, EncodeSet set) noexcept {
  // Control characters, DEL and non-ASCII bytes are encoded in every set, so the cases below only
  // list printable characters.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::Path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' ||
             c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' ||
             c == '{' || c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  // Reached only by a value outside the enumerators; encoding is then the default.
  return true;
}

// Input is well-formed UTF-8, so encoding byte by byte equals encoding each code point's
// UTF-8 bytes.
inline void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_encode_set(c, set)) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    // Escapes use upper-case digits: the byte 0xE9 becomes %E9.
    out += hex[c >> 4];
    out += hex[c & 0xF];
  } else {
    out += static_cast<char>(c);
  }
}

inline void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
}

[[nodiscard]] constexpr bool is_ascii_alpha(int c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ascii_digit(int c) noexcept { return c >= '0' && c <= '9'; }
// The parameter is an int so that parse_ipv6 can pass its end marker -1, which is simply no digit.
[[nodiscard]] constexpr bool is_ascii_hex(int c) noexcept {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Requires a character that is_ascii_hex accepts; anything else gives a meaningless number.
[[nodiscard]] constexpr int hex_value(int c) noexcept {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
[[nodiscard]] constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Replaces every ill-formed UTF-8 sequence with U+FFFD, as a decoder of the input would.
[[nodiscard]] std::string to_well_formed_utf8(std::string_view bytes);

}  // namespace brindel::url::detail
