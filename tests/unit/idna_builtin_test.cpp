// The ICU-free domain-to-ASCII against ICU's UTS #46 implementation with the same options,
// over every code point, the conformance data's strings and many generated labels.
#include <gtest/gtest.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/url/idna.hpp"

namespace {

using brindel::url::idna::to_ascii;

// The reference: ICU with the URL Standard's options, the errors of the checks that are
// off masked out.
std::optional<std::string> icu_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  static UIDNA* const idna = uidna_openUTS46(
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  status = U_ZERO_ERROR;
  const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                out.data(), static_cast<int32_t>(out.size()), &info, &status);
  constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                               UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  if (out.empty()) return std::nullopt;
  return out;
}

std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Compares one input; returns a description of a difference, or empty.
std::string differs(const std::string& input) {
  const auto expected = icu_to_ascii(input);
  const auto actual = to_ascii(input);
  if (expected.has_value() == actual.has_value() && (!expected || *expected == *actual)) return {};
  std::ostringstream out;
  out << "input \"" << input << "\": ICU " << (expected ? *expected : std::string("<failure>")) << ", built-in "
      << (actual ? *actual : "<failure: " + actual.error().message + ">");
  return out.str();
}

void expect_same(const std::vector<std::string>& inputs, std::size_t max_reports = 20) {
  std::size_t failures = 0;
  for (const auto& input : inputs) {
    const std::string difference = differs(input);
    if (difference.empty()) continue;
    if (++failures <= max_reports) ADD_FAILURE() << difference;
  }
  EXPECT_EQ(failures, 0U) << "of " << inputs.size() << " inputs";
}

bool is_scalar(char32_t cp) { return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF); }

TEST(IdnaBuiltin, EveryCodePointInsideAndAtTheStartOfALabel) {
  std::vector<std::string> inputs;
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (!is_scalar(cp)) continue;
    inputs.push_back("a" + utf8(cp) + "b.example");
    inputs.push_back(utf8(cp) + ".example");
  }
  expect_same(inputs);
}

TEST(IdnaBuiltin, ConformanceDataStrings) {
  std::ifstream file(BRINDEL_URL_CONFORMANCE_DATA);
  ASSERT_TRUE(file) << "cannot read the URL conformance data " << BRINDEL_URL_CONFORMANCE_DATA;
  std::stringstream text;
  text << file.rdbuf();
  // The data holds lone UTF-16 surrogates, which the JSON reader refuses; any surrogate
  // escape becomes U+FFFD here, which is what a host would see of it.
  const std::regex surrogate(R"(\\u[dD][89a-fA-F][0-9a-fA-F]{2})");
  const auto data = nlohmann::json::parse(std::regex_replace(text.str(), surrogate, "\\uFFFD"));
  std::vector<std::string> inputs;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;
    for (const char* key : {"input", "hostname", "host"}) {
      if (!entry.contains(key) || !entry[key].is_string()) continue;
      const std::string text = entry[key].get<std::string>();
      // Each piece between URL delimiters is a candidate host.
      std::string piece;
      for (char c : text + "/") {
        if (c == '/' || c == ':' || c == '@' || c == '?' || c == '#' || c == '\\' || c == '[' || c == ']') {
          if (!piece.empty()) inputs.push_back(piece);
          piece.clear();
        } else {
          piece += c;
        }
      }
    }
  }
  std::sort(inputs.begin(), inputs.end());
  inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
  const auto& valid = inputs;
  ASSERT_GT(valid.size(), 400U);
  expect_same(valid);
}

TEST(IdnaBuiltin, KnownAnswers) {
  struct Case {
    const char* input;
    const char* expected;  // nullptr: a failure
  };
  const Case cases[] = {
      {"bücher.example", "xn--bcher-kva.example"},
      {"BÜCHER.example", "xn--bcher-kva.example"},
      {"faß.de", "xn--fa-hia.de"},  // nontransitional: ß stays
      {"xn--fa-hia.de", "xn--fa-hia.de"},
      {"a\xE3\x80\x82" "b", "a.b"},  // ideographic full stop
      {"a\xC2\xAD" "b", "ab"},       // soft hyphen is ignored
      {"\xE2\x98\x83.net", "xn--n3h.net"},
      {"xn--", nullptr},
      {"xn--abc", nullptr},           // decodes to ASCII only
      {"xn--a.xn--nxa", nullptr},
      {"\xCC\x81" "a.com", nullptr},  // leading combining mark
      {"a\xE2\x80\x8D" "b", nullptr},  // ZWJ without a virama
      {"\xD7\x90" "1.com", "xn--1-zhc.com"},  // an RTL label may end in a European digit
      {"\xD7\x90" "a.com", nullptr},        // but holds no left-to-right letter
      {"\xEF\xBF\xBD.com", nullptr},  // U+FFFD is disallowed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto actual = to_ascii(c.input);
    const auto reference = icu_to_ascii(c.input);
    if (c.expected == nullptr) {
      EXPECT_FALSE(reference) << "the reference accepts it";
      EXPECT_FALSE(actual) << *actual;
      continue;
    }
    ASSERT_TRUE(reference);
    EXPECT_EQ(*reference, c.expected);
    ASSERT_TRUE(actual) << actual.error().message;
    EXPECT_EQ(*actual, c.expected);
  }
}

TEST(IdnaBuiltin, GeneratedLabels) {
  // Characters that exercise every rule: marks, viramas, joiners, joining types, every
  // bidi class that matters, digits, mappings that compose, dots and hyphens.
  const std::vector<char32_t> pool = {
      'a', 'z', '0', '9', '-', '.', 'A', 0xDF, 0x3C2, 0x130, 0x300, 0x301, 0x327, 0x345, 0x94D, 0x915,
      0x200C, 0x200D, 0x628, 0x644, 0x627, 0x6CC, 0x64B, 0x660, 0x6F0, 0x5D0, 0x5D1, 0x5B4, 0x661,
      0x1100, 0x1161, 0x11A8, 0xAC00, 0x3002, 0xFF0E, 0x2488, 0x2F00, 0xAD, 0x34F, 0x180B, 0xFB01,
      0x1E9E, 0x10A0, 0xE9, 0x65, 0x2160, 0xFF21, 0x3000, 0x20, 0x7E, 0x21, 0x1F600, 0x10330,
      0x10FFFD, 0xE0100, 0x1D7CE, 0x0CCD, 0x0C95, 0x0A4D, 0x0E3A, 0x0F84, 0x1039, 0x1714};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> length(1, 7);
  std::vector<std::string> inputs;
  for (int i = 0; i < 150000; ++i) {
    std::string input;
    const int n = length(random);
    for (int k = 0; k < n; ++k) input += utf8(pool[pick(random)]);
    inputs.push_back(input);
    // The same text as an ACE label, as a page could write it.
    if (const auto ace = icu_to_ascii(input); ace && ace->find("xn--") != std::string::npos) inputs.push_back(*ace);
  }
  // Broken ACE labels.
  for (const char* ace : {"xn--a", "xn--a-", "xn---", "xn--zzzzzzzzzzzzzzz", "xn--99999999999", "xn--ls8h",
                          "xn--ls8h-", "xn--mgb", "xn--4gbrim", "xn--a-ecp.ru", "xn--0.pt", "xn--a-.com"}) {
    inputs.push_back(ace);
  }
  expect_same(inputs);
}

}  // namespace
