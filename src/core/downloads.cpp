#include "core/downloads.hpp"

#include <cstdint>
#include <optional>

#include "core/unicode.hpp"

namespace brindel::downloads {
namespace {

// Longer than this, the text after the last dot is part of the name, not a type.
constexpr std::size_t kMaxExtensionBytes = 32;

constexpr bool is_continuation_byte(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest prefix of well-formed UTF-8 `text` of at most `limit` bytes that ends
// between two characters.
std::string_view cut_at_character(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && is_continuation_byte(text[end])) --end;
  return text.substr(0, end);
}

// Control characters, and the bidirectional embeddings, overrides and isolates: with those
// a page can make "invoice\u202Efdp.exe" read as a PDF.
constexpr bool is_replaced(char32_t c) noexcept {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Well-formed UTF-8 with every control character replaced.
std::string clean_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    const std::optional<char32_t> c = unicode::decode_utf8(text, pos, length);
    if (!c) {
      out += "\xEF\xBF\xBD";
      ++pos;
      continue;
    }
    if (is_replaced(*c)) {
      out += '_';
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

// Leading dots hide a file; leading white space makes it look like another.
std::string_view strip_leading_dots_and_space(std::string_view text) noexcept {
  while (!text.empty()) {
    if (text.front() == '.') {
      text.remove_prefix(1);
      continue;
    }
    const std::size_t space = unicode::leading_white_space(text);
    if (space == 0) break;
    text.remove_prefix(space);
  }
  return text;
}

bool equals_ascii_lower(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// `stem` + `middle` + `ext` with the stem cut so that the whole fits kMaxNameBytes.
std::string fit(std::string_view stem, std::string_view middle, std::string_view ext) {
  const std::size_t fixed = middle.size() + ext.size();
  const std::size_t room = fixed < kMaxNameBytes ? kMaxNameBytes - fixed : 0;
  std::string out(cut_at_character(stem, room));
  out += middle;
  out += ext;
  return out;
}

}  // namespace

std::string_view extension_of(std::string_view name) noexcept {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  if (name.size() - dot > kMaxExtensionBytes) return {};
  // A compressed tar archive is one type: "x.tar.gz" repeats as "x (1).tar.gz".
  const std::size_t inner = name.rfind('.', dot - 1);
  if (inner != std::string_view::npos && inner > 0 &&
      equals_ascii_lower(name.substr(inner, dot - inner), ".tar")) {
    return name.substr(inner);
  }
  return name.substr(dot);
}

std::string safe_file_name(std::string_view suggested) {
  const std::size_t separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
  const std::string cleaned = clean_characters(suggested);
  const std::string_view name = strip_leading_dots_and_space(cleaned);
  if (name.empty()) return std::string(kFallbackName);
  const std::string_view ext = extension_of(name);
  return fit(name.substr(0, name.size() - ext.size()), {}, ext);
}

std::string numbered_name(std::string_view name, int n) {
  const std::string_view ext = extension_of(name);
  return fit(name.substr(0, name.size() - ext.size()), " (" + std::to_string(n) + ")", ext);
}

Result<std::string> choose_file_name(std::string_view suggested, const Exists& exists) {
  const std::string name = safe_file_name(suggested);
  for (int n = 0; n < kMaxTries; ++n) {
    std::string candidate = n == 0 ? name : numbered_name(name, n);
    if (!exists(candidate)) return candidate;
  }
  return Error{"every numbered name for \"" + name + "\" is taken"};
}

}  // namespace brindel::downloads
