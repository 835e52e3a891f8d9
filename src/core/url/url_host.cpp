// Host parsing: domains (through IDNA), IPv4 in all its number forms, IPv6, opaque hosts.
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/idna.hpp"
#include "core/url/url.hpp"
#include "core/url/url_internal.hpp"

namespace brindel::url {
namespace detail {

// Takes one sequence at a time: the lead byte fixes how many continuation bytes must follow and
// the range allowed for the first of them. The bytes E2 82 41 come out as one U+FFFD and then 'A',
// because the broken start is replaced as a unit and 41 is read afresh.
std::string to_well_formed_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, so they end in the last branch together
    // with stray continuation bytes and F5 to FF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      // The narrowed bounds on the second byte shut out overlong forms (E0, F0), surrogates (ED)
      // and values above U+10FFFF (F4).
      if (b0 == 0xE0) lower = 0xA0;
      if (b0 == 0xED) upper = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      if (b0 == 0xF0) lower = 0x90;
      if (b0 == 0xF4) upper = 0x8F;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // Maximal subpart: stop at the first byte that cannot continue the sequence.
    std::size_t j = i + 1;
    std::size_t seen = 0;
    bool ok = true;
    while (seen < need) {
      if (j >= n) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(bytes[j]);
      if (b < lower || b > upper) {
        ok = false;
        break;
      }
      // The narrowed range applies to the first continuation byte only; later ones may be anything
      // from 80 to BF.
      lower = 0x80;
      upper = 0xBF;
      ++j;
      ++seen;
    }
    if (ok) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += "\xEF\xBF\xBD";
    }
    // After a failure j is at the offending byte, not past it, so that byte is examined again as a
    // possible lead. j is at least i + 1, so the loop still advances.
    i = j;
  }
  return out;
}

}  // namespace detail

namespace {

using detail::ascii_lower;
using detail::is_ascii_digit;
using detail::is_ascii_hex;

constexpr bool is_forbidden_host_code_point(unsigned char c) noexcept {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// A '%' that is left after percent_decode, for example from %25, makes a domain fail here, while
// an opaque host may contain one.
constexpr bool is_forbidden_domain_code_point(unsigned char c) noexcept {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Decodes in a single pass, so %2541 gives %41 and not 'A'. A '%' without two hex digits behind it
// is copied unchanged.
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '%' && i + 2 < input.size() && is_ascii_hex(input[i + 1]) &&
        is_ascii_hex(input[i + 2])) {
      out += static_cast<char>(detail::hex_value(input[i + 1]) * 16 + detail::hex_value(input[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Parses one dotted part of an IPv4 address; values beyond 32 bits saturate, which is
// enough to reject them later.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // A leading zero selects octal: 010 is 8, and 08 fails because 8 is no octal digit. A lone 0
    // stays decimal.
    input.remove_prefix(1);
    radix = 8;
  }
  // Only the prefix was there, so a bare 0x counts as zero, unlike a part that was empty from the
  // start.
  if (input.empty()) return 0;
  // The cap of 2^40 lies above the largest limit parse_ipv4 tests (2^32), and one more
  // multiplication by 16 still fits in 64 bits.
  constexpr std::uint64_t cap = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (char c : input) {
    int digit = 0;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = detail::hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > cap) value = cap;
  }
  return value;
}

// Looks at the last label alone, after dropping one trailing dot, to decide whether parse_host
// commits to IPv4. A host such as example.0x1 qualifies and then fails in parse_ipv4; it does not
// fall back to being a domain.
bool ends_in_a_number(std::string_view input) {
  std::string_view rest = input;
  if (rest.empty()) return false;
  if (rest.back() == '.') rest.remove_suffix(1);
  const auto dot = rest.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  // Digits alone are enough, even 09, which parse_ipv4_number would refuse as octal.
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

// Takes one to four parts and lets the last one fill all the bytes the others leave. For 127.1 the
// last part must be below 2^24, the address is 127 * 2^24 + 1, and the result is 127.0.0.1.
Result<std::string> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = input.find('.', start);
    parts.push_back(input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // One trailing dot is allowed, so "1.2.3.4." loses its empty last part. An empty part anywhere
  // else fails in parse_ipv4_number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return Error{"IPv4 address has more than four parts"};
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto n = parse_ipv4_number(parts[i]);
    if (!n) return Error{"invalid IPv4 address part"};
    numbers[i] = *n;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (numbers[i] > 255) return Error{"IPv4 address part out of range"};
  }
  const std::uint64_t last = numbers[parts.size() - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - parts.size())))) return Error{"IPv4 address out of range"};
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// Expects the text without its brackets, fills eight 16-bit pieces from it and writes them back in
// one canonical form. piece is the next slot to fill; compress is the slot following the one a
// "::" takes up, or -1 while none was seen.
Result<std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = input.size();
  // Reading past the end gives -1, which matches no digit or colon, so the look-ahead below needs
  // no bounds checks.
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  const Error invalid{"invalid IPv6 address"};
  if (at(p) == ':') {
    if (at(p + 1) != ':') return invalid;
    p += 2;
    ++piece;
    compress = piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return invalid;
    if (at(p) == ':') {
      // A second "::" would leave the lengths of the two gaps ambiguous.
      if (compress != -1) return invalid;
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(detail::hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return invalid;
      // These digits were read as hex, so step back and read them again as decimal. The dotted
      // part fills two pieces, which is why piece may be at most 6.
      p -= length;
      if (piece > 6) return invalid;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return invalid;
          }
        }
        if (!is_ascii_digit(at(p))) return invalid;
        while (is_ascii_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A part that began with 0 may not go on, so 01 is refused here rather than read as
            // octal.
            return invalid;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return invalid;
          ++p;
        }
        // Two decimal bytes share a piece: for 192.168 the slot holds 192 first, then 192 * 256 +
        // 168, which is 0xC0A8.
        address[static_cast<std::size_t>(piece)] =
            static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return invalid;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must have something after it. With a trailing "::" the second colon is
      // still unread, so it passes and the next round handles it.
      if (at(p) == -1) return invalid;
    } else if (at(p) != -1) {
      return invalid;
    }
    address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Moves the pieces read after "::" to the end and leaves the zeros in the gap. For ::1 piece is
  // 2 and compress is 1, so a single swap exchanges slots 7 and 1.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece)],
                address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return invalid;
  }

  // Serialise, compressing the first longest run of two or more zero pieces.
  int best_start = -1;
  // Starting at 1 keeps a lone zero piece from being compressed, and the strict comparison below
  // keeps the first of equally long runs.
  int best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  static constexpr char hex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // A piece before the run has already written one colon, so both are needed only when the run
      // starts the address.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned v = address[static_cast<std::size_t>(i)];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (v >> shift) & 0xF;
      // Drops leading zeros but keeps the last digit, so 0x00a0 prints as a0 and a zero piece as
      // 0.
      if (d || started || shift == 0) {
        out += hex[d];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// Tests the text as given, without decoding it: a '%' passes and stays as written, while the
// remaining control characters and non-ASCII bytes get percent-encoded.
Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return Error{"forbidden code point in host"};
    }
  }
  std::string out;
  detail::append_encoded(out, input, detail::EncodeSet::C0Control);
  return out;
}

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// Plain ASCII names only need lowercasing. Labels that already start with xn-- go through IDNA
// even though they are ASCII, as does any name with non-ASCII characters.
Result<std::string> domain_to_ascii(const std::string& domain) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  bool has_xn = false;
  if (ascii) {
    std::size_t start = 0;
    while (start <= domain.size()) {
      auto dot = domain.find('.', start);
      if (dot == std::string::npos) dot = domain.size();
      has_xn = has_xn || starts_with_xn(std::string_view(domain).substr(start, dot - start));
      start = dot + 1;
    }
  }
  if (ascii && !has_xn) {
    std::string out = domain;
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  return idna::to_ascii(domain);
}

}  // namespace

// The order of the domain steps matters: escapes are decoded, the UTF-8 is repaired and the name
// is mapped to ASCII before the forbidden-character and number tests, so both see the final form.
// An escaped %2F is thus caught as '/'.
Result<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return Error{"unterminated IPv6 address"};
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) return parse_opaque_host(input);
  const std::string domain = detail::to_well_formed_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return Error{"forbidden code point in domain"};
    }
  }
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace brindel::url
