/*
 * Decodes UTF-8 strictly, one character at a time, and trims white space on top of that. Both
 * trimming functions call decode_utf8 at a byte position and test the character it gives. They
 * stop at the first one that is not white space or does not decode, so malformed bytes stay in the
 * text. The results are offsets and views into the caller's text.
 */
#include "core/unicode.hpp"

namespace brindel::unicode {

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t pos,
                                    std::size_t& length) noexcept {
  if (pos >= text.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    length = 1;
    return b0;
  }
  std::size_t need = 0;
  char32_t cp = 0;
  // Bounds for the second byte, narrowed after E0, ED, F0 and F4 to refuse overlong forms,
  // surrogates and values above U+10FFFF; later bytes get the full range back.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return std::nullopt;
  }
  if (text.size() - pos <= need) return std::nullopt;
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if (b < lower || b > upper) return std::nullopt;
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  length = need + 1;
  return cp;
}

std::size_t leading_white_space(std::string_view text) noexcept {
  std::size_t pos = 0;
  std::size_t length = 0;
  while (pos < text.size()) {
    const auto cp = decode_utf8(text, pos, length);
    if (!cp || !is_white_space(*cp)) break;
    pos += length;
  }
  return pos;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  text.remove_prefix(leading_white_space(text));
  // Walk back over trailing white space: find each sequence's lead byte first.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    std::size_t length = 0;
    const auto cp = decode_utf8(text, start, length);
    // The sequence must reach exactly to the end. For "a", space, stray 0x80, the walk back lands
    // on the space with length 1, one byte short, so nothing is trimmed.
    if (!cp || start + length != text.size() || !is_white_space(*cp)) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace brindel::unicode
