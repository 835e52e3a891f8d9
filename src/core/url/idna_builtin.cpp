// Domain to ASCII without ICU: the UTS #46 mapping, NFC, Punycode and the validity, bidi
// and joiner checks, over tables generated from the Unicode data
// (tools/idna/generate_tables.py). For platforms whose SDK ships no ICU headers.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/idna.hpp"
#include "core/url/idna_tables.inc"

namespace brindel::url::idna {
namespace {

using std::u32string;

// Binary search, which needs the runs sorted by `first` and not overlapping. upper_bound finds the
// first run that starts after cp, so the run before it is the one candidate. The result is null
// when cp lies before the first run or in the gap behind the candidate's `last`.
template <class Run, std::size_t N>
const Run* find_run(const Run (&runs)[N], char32_t cp) {
  const Run* end = runs + N;
  const Run* it = std::upper_bound(runs, end, cp, [](char32_t c, const Run& r) { return c < r.first; });
  if (it == runs) return nullptr;
  --it;
  return cp <= it->last ? it : nullptr;
}

template <std::size_t N>
unsigned char value_of(const tables::ValueRun (&runs)[N], char32_t cp, unsigned char fallback = 0) {
  const auto* run = find_run(runs, cp);
  return run != nullptr ? run->value : fallback;
}

// A character in no run has class 0, which nfc treats as a starter.
unsigned char combining_class(char32_t cp) { return value_of(tables::kCombiningClass, cp); }
// The bidi and joining tables leave out their default value: a character in no run counts as kL
// here and as kJoinU in joining_type.
unsigned char bidi_class(char32_t cp) { return value_of(tables::kBidi, cp, tables::kL); }
bool is_mark(char32_t cp) { return value_of(tables::kMarks, cp) != 0; }
unsigned char joining_type(char32_t cp) { return value_of(tables::kJoining, cp, tables::kJoinU); }

// The result of find_run is used without a null check. That relies on cp being at most U+10FFFF,
// which decode_utf8 and punycode_decode both enforce before a character gets here.
const tables::MappingRun& mapping_of(char32_t cp) {
  const auto* run = find_run(tables::kMapping, cp);
  return *run;  // the runs cover every code point
}

// --- UTF-8 ---

std::optional<u32string> decode_utf8(std::string_view text) {
  u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07u;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0u) != 0x80u) return std::nullopt;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Range checks on the finished value, since the loop looks at the continuation bits alone. E0
    // 80 AF adds up to 0x2F, below 0x800, and is refused as overlong. Overlong two-byte forms are
    // already excluded because a lead byte starts at C2.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// --- NFC ---

constexpr char32_t kHangulS = 0xAC00, kHangulL = 0x1100, kHangulV = 0x1161, kHangulT = 0x11A7;
// The 28 trailing positions include "none" as position 0, so kHangulT lies one before the first
// real trailing consonant.
constexpr char32_t kHangulLCount = 19, kHangulVCount = 21, kHangulTCount = 28;
constexpr char32_t kHangulNCount = kHangulVCount * kHangulTCount;
constexpr char32_t kHangulSCount = kHangulLCount * kHangulNCount;

// Hangul syllables are split by arithmetic, everything else by table. U+D55C has index 10588:
// 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives U+1161, and 10588 % 28 = 4 gives
// U+11AB. A table entry is appended as it stands, with no second pass, so it has to hold the full
// decomposition.
void decompose(char32_t cp, u32string& out) {
  if (cp >= kHangulS && cp < kHangulS + kHangulSCount) {
    const char32_t index = cp - kHangulS;
    out.push_back(kHangulL + index / kHangulNCount);
    out.push_back(kHangulV + (index % kHangulNCount) / kHangulTCount);
    if (index % kHangulTCount != 0) out.push_back(kHangulT + index % kHangulTCount);
    return;
  }
  const auto* end = std::end(tables::kDecompositions);
  const auto* it = std::lower_bound(std::begin(tables::kDecompositions), end, cp,
                                    [](const tables::Decomposition& d, char32_t c) { return d.cp < c; });
  if (it == end || it->cp != cp) {
    out.push_back(cp);
    return;
  }
  out.append(tables::kDecompositionPool + it->offset, it->length);
}

std::optional<char32_t> compose_pair(char32_t first, char32_t second) {
  if (first >= kHangulL && first < kHangulL + kHangulLCount && second >= kHangulV &&
      second < kHangulV + kHangulVCount) {
    return kHangulS + ((first - kHangulL) * kHangulVCount + (second - kHangulV)) * kHangulTCount;
  }
  // A trailing consonant joins only a syllable that has none yet, which is one whose index is a
  // multiple of 28. `second` must lie above kHangulT, because offset 0 means no consonant.
  if (first >= kHangulS && first < kHangulS + kHangulSCount && (first - kHangulS) % kHangulTCount == 0 &&
      second > kHangulT && second < kHangulT + kHangulTCount) {
    return first + (second - kHangulT);
  }
  const auto* end = std::end(tables::kCompositions);
  // The table must be sorted by first, then second, as the comparison here assumes.
  const auto* it = std::lower_bound(std::begin(tables::kCompositions), end, std::pair{first, second},
                                    [](const tables::Composition& c, std::pair<char32_t, char32_t> key) {
                                      return c.first != key.first ? c.first < key.first : c.second < key.second;
                                    });
  if (it == end || it->first != first || it->second != second) return std::nullopt;
  return it->composite;
}

// Decomposes everything, puts the marks in canonical order, then composes again in one pass over
// the result. The order matters: composition decides by comparing neighbouring classes, which
// works only on sorted marks.
u32string nfc(const u32string& input) {
  u32string d;
  d.reserve(input.size());
  for (char32_t cp : input) decompose(cp, d);
  // Canonical order: a stable sort of each run of non-starters by combining class.
  for (std::size_t i = 0; i < d.size();) {
    if (combining_class(d[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < d.size() && combining_class(d[j]) != 0) ++j;
    // The sort must be stable: marks of equal class keep their order, because swapping them would
    // make a different text.
    std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(j),
                     [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    i = j;
  }
  // Canonical composition: a character joins the last starter unless something between
  // them is a starter or has a class at least its own.
  u32string out;
  out.reserve(d.size());
  if (d.empty()) return out;
  std::size_t starter = 0;
  out.push_back(d[0]);
  // 256 is above any class, so when the text opens with a mark, the second character is not joined
  // to it as if it were a starter.
  int last_class = combining_class(d[0]) == 0 ? 0 : 256;
  for (std::size_t i = 1; i < d.size(); ++i) {
    const char32_t cp = d[i];
    const int cls = combining_class(cp);
    // last_class is the class of the last character kept, and 0 means that the starter itself came
    // last. A character that was absorbed leaves it unchanged, so marks can join one after
    // another: a, U+0323, U+0302 becomes U+1EA1 and then U+1EAD.
    if (last_class < cls || last_class == 0) {
      if (auto composite = compose_pair(out[starter], cp)) {
        out[starter] = *composite;
        continue;
      }
    }
    if (cls == 0) starter = out.size();
    last_class = cls;
    out.push_back(cp);
  }
  return out;
}

// --- Punycode (RFC 3492) ---

constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72, kInitialN = 128;

// Chooses the bias for the next number from the size of the last delta. Encoder and decoder must
// call it with the same values at the same steps, or their digit thresholds drift apart. `points`
// is the length including the new character, so it is never zero.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Copies the ASCII part before the last hyphen, then reads numbers that each insert one character.
// In "bcher-kva" the digits 10, 21, 0 give i = 10 + 21 * 35 = 745. With six possible places, 745 /
// 6 = 124 raises n from 128 to 252 (ü), and 745 % 6 = 1 places it after the b: "bücher".
std::optional<u32string> punycode_decode(std::string_view input) {
  u32string out;
  std::size_t basic_end = input.rfind('-');
  if (basic_end == std::string_view::npos) basic_end = 0;
  for (std::size_t i = 0; i < basic_end; ++i) {
    if (static_cast<unsigned char>(input[i]) >= 0x80) return std::nullopt;
    out.push_back(static_cast<unsigned char>(input[i]));
  }
  std::uint32_t n = kInitialN, bias = kInitialBias;
  std::uint64_t i = 0;
  // A hyphen at position 0 has no ASCII part before it and is not skipped; it is then read as a
  // digit and refused.
  for (std::size_t in = basic_end > 0 ? basic_end + 1 : 0; in < input.size();) {
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const char c = input[in++];
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0') + 26;
      } else if (c >= 'a' && c <= 'z') {
        digit = static_cast<std::uint32_t>(c - 'a');
      } else if (c >= 'A' && c <= 'Z') {
        digit = static_cast<std::uint32_t>(c - 'A');
      } else {
        return std::nullopt;
      }
      i += digit * w;
      // With i and w both capped at 31 bits and a digit at most 35, the 64-bit sums cannot
      // overflow and the later casts to 32 bits lose nothing.
      if (i > 0x7FFFFFFF) return std::nullopt;
      const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (digit < t) break;
      w *= kBase - t;
      if (w > 0x7FFFFFFF) return std::nullopt;
    }
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    // old_i is 0 only for the first number, since the increment after each insertion leaves i at 1
    // or more.
    bias = adapt(static_cast<std::uint32_t>(i - old_i), points, old_i == 0);
    n += static_cast<std::uint32_t>(i / points);
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

// The reverse of punycode_decode: writes the ASCII characters, then one number for each other
// character, in ascending order of code point. For "bücher" delta is (252 - 128) * 6 = 744, plus 1
// for the b passed on the way; 745 comes out as "kva".
std::optional<std::string> punycode_encode(const u32string& input) {
  std::string out;
  for (char32_t cp : input) {
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
  }
  const std::size_t basic = out.size();
  std::size_t handled = basic;
  if (basic > 0) out.push_back('-');
  std::uint32_t n = kInitialN, bias = kInitialBias;
  std::uint64_t delta = 0;
  auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); };
  while (handled < input.size()) {
    char32_t m = 0x10FFFF + 1;
    for (char32_t cp : input) {
      if (cp >= n && cp < m) m = cp;
    }
    // Skipping from n to m passes handled + 1 insertion places for every code point between them.
    delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
    if (delta > 0xFFFFFFFF) return std::nullopt;
    n = m;
    for (char32_t cp : input) {
      if (cp < n && ++delta > 0xFFFFFFFF) return std::nullopt;
      if (cp != n) continue;
      std::uint64_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
        if (q < t) break;
        out.push_back(digit(static_cast<std::uint32_t>(t + (q - t) % (kBase - t))));
        q = (q - t) / (kBase - t);
      }
      out.push_back(digit(static_cast<std::uint32_t>(q)));
      bias = adapt(static_cast<std::uint32_t>(delta), static_cast<std::uint32_t>(handled + 1), handled == basic);
      delta = 0;
      ++handled;
    }
    // One step past the last place for n, to match the decoder's wrap to the next code point.
    ++delta;
    ++n;
  }
  return out;
}

// --- validity ---

bool starts_with_ace(const u32string& label) {
  // Lower case is enough here, because the labels come from mapped text.
  return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-';
}

// Lets the two joiners U+200C and U+200D pass only where the context allows them. Directly after a
// virama both are fine; elsewhere U+200D is refused, and U+200C needs joining letters on both
// sides.
bool joiners_ok(const u32string& label) {
  constexpr unsigned char kVirama = 9;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t cp = label[i];
    if (cp != 0x200C && cp != 0x200D) continue;
    if (i > 0 && combining_class(label[i - 1]) == kVirama) continue;
    if (cp == 0x200D) return false;
    // (L|D) T* ZWNJ T* (R|D)
    bool before = false;
    // Walks left over transparent characters; the first other one decides. Reaching the start of
    // the label without one leaves `before` false.
    for (std::size_t j = i; j-- > 0;) {
      const auto type = joining_type(label[j]);
      if (type == tables::kJoinT) continue;
      before = type == tables::kJoinL || type == tables::kJoinD;
      break;
    }
    bool after = false;
    for (std::size_t j = i + 1; j < label.size(); ++j) {
      const auto type = joining_type(label[j]);
      if (type == tables::kJoinT) continue;
      after = type == tables::kJoinR || type == tables::kJoinD;
      break;
    }
    if (!before || !after) return false;
  }
  return true;
}

// Checks one label against the bidi rule. The first character sets the direction, and that limits
// which classes may occur and which may come last. Nonspacing marks at the end are passed over
// when looking for the last character.
bool bidi_rule_ok(const u32string& label) {
  using namespace tables;
  if (label.empty()) return true;
  const auto first = bidi_class(label[0]);
  if (first != kL && first != kR && first != kAL) return false;
  const bool rtl = first != kL;
  std::size_t end = label.size();
  while (end > 0 && bidi_class(label[end - 1]) == kNSM) --end;
  if (end == 0) return false;
  const auto last = bidi_class(label[end - 1]);
  bool has_en = false, has_an = false;
  for (char32_t cp : label) {
    const auto b = bidi_class(cp);
    if (rtl) {
      if (b != kR && b != kAL && b != kAN && b != kEN && b != kES && b != kCS && b != kET && b != kON &&
          b != kBN && b != kNSM) {
        return false;
      }
      has_en |= b == kEN;
      has_an |= b == kAN;
    } else if (b != kL && b != kEN && b != kES && b != kCS && b != kET && b != kON && b != kBN && b != kNSM) {
      return false;
    }
  }
  // A right-to-left label may hold European or Arabic-Indic digits, but not both.
  if (rtl) return (last == kR || last == kAL || last == kEN || last == kAN) && !(has_en && has_an);
  return last == kL || last == kEN;
}

bool is_rtl_character(char32_t cp) {
  const auto b = bidi_class(cp);
  return b == tables::kR || b == tables::kAL || b == tables::kAN;
}

bool label_valid(const u32string& label) {
  // Plain labels were normalized before the split; a label decoded from Punycode was not, and this
  // is where an unnormalized one is refused.
  if (nfc(label) != label) return false;
  if (!label.empty() && is_mark(label[0])) return false;
  for (char32_t cp : label) {
    if (cp == '.') return false;
    // Mapped and ignored characters fail as well: nothing maps a decoded label, so an upper-case Ü
    // inside one is an error and not turned into ü.
    if (mapping_of(cp).status != tables::kValid) return false;
  }
  return joiners_ok(label);
}

}  // namespace

// Maps and normalizes the whole domain, splits it at dots, decodes and checks the labels, and
// encodes those that are not ASCII. The split has to follow the mapping, since characters such as
// U+3002 become dots there.
Result<std::string> to_ascii(std::string_view domain) {
  auto input = decode_utf8(domain);
  if (!input) return Error{"invalid domain"};

  bool error = false;
  u32string mapped;
  mapped.reserve(input->size());
  for (char32_t cp : *input) {
    const auto& run = mapping_of(cp);
    switch (run.status) {
      case tables::kIgnored: break;
      case tables::kMapped: mapped.append(tables::kMappingPool + run.offset, run.length); break;
      case tables::kDisallowed: error = true; mapped.push_back(cp); break;
      default: mapped.push_back(cp);
    }
  }
  if (error) return Error{"invalid domain"};
  const u32string normalized = nfc(mapped);

  std::vector<u32string> labels;
  {
    std::size_t start = 0;
    for (;;) {
      const std::size_t dot = normalized.find(U'.', start);
      // Empty labels are kept, so "a." yields "a" and "" and keeps its final dot in the output.
      labels.push_back(normalized.substr(start, dot == u32string::npos ? u32string::npos : dot - start));
      if (dot == u32string::npos) break;
      start = dot + 1;
    }
  }

  for (auto& label : labels) {
    if (starts_with_ace(label)) {
      std::string ascii;
      for (char32_t cp : label) {
        if (cp >= 0x80) return Error{"invalid domain"};
        ascii.push_back(static_cast<char>(cp));
      }
      auto decoded = punycode_decode(std::string_view(ascii).substr(4));
      // A bare "xn--" decodes to nothing and is refused.
      if (!decoded || decoded->empty()) return Error{"invalid domain"};
      // An ACE label must stand for something that needed one.
      if (std::all_of(decoded->begin(), decoded->end(), [](char32_t c) { return c < 0x80; })) {
        return Error{"invalid domain"};
      }
      // From here on the label is its Unicode form, so the validity and bidi checks see the real
      // characters, and the output is encoded afresh.
      label = std::move(*decoded);
    }
    if (!label_valid(label)) return Error{"invalid domain"};
  }

  // Looked up over all labels, once they are decoded: a single right-to-left character puts every
  // label under the rule. Next to a Hebrew label even "1a" fails, because it starts with a digit.
  const bool bidi_domain = std::any_of(labels.begin(), labels.end(), [](const u32string& label) {
    return std::any_of(label.begin(), label.end(), is_rtl_character);
  });
  if (bidi_domain) {
    for (const auto& label : labels) {
      if (!bidi_rule_ok(label)) return Error{"invalid domain"};
    }
  }

  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out.push_back('.');
    const auto& label = labels[i];
    if (std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; })) {
      for (char32_t cp : label) out.push_back(static_cast<char>(cp));
      continue;
    }
    auto encoded = punycode_encode(label);
    if (!encoded) return Error{"invalid domain"};
    out += "xn--" + *encoded;
  }
  // Empty only for a single empty label, for example when the input held nothing but ignored soft
  // hyphens; a lone "." stays ".".
  if (out.empty()) return Error{"empty domain"};
  return out;
}

}  // namespace brindel::url::idna
