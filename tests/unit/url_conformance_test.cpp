// Runs every case of the URL Standard's own conformance data against the parser.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "core/url/url.hpp"

namespace {

// The data holds lone UTF-16 surrogates (a browser turns them into U+FFFD when it makes a
// string of them); the JSON reader rejects them, so they are replaced before reading.
std::string replace_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](std::size_t i, unsigned lo, unsigned hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    const unsigned v = std::stoul(text.substr(i + 2, 4), nullptr, 16);
    return v >= lo && v <= hi;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (surrogate_at(i, 0xD800, 0xDBFF)) {
      // A high surrogate directly followed by a low one is a valid pair, so its 12 characters stay
      // as they are. The index moves by 11 because the loop adds one more.
      if (surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
        out.append(text, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
      continue;
    }
    // Low surrogates of valid pairs were skipped above, so one met here stands alone.
    if (surrogate_at(i, 0xDC00, 0xDFFF)) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string describe(const nlohmann::json& c) {
  std::string s = "input=" + c["input"].dump();
  if (c.contains("base") && !c["base"].is_null()) s += " base=" + c["base"].dump();
  return s;
}

TEST(UrlConformance, AllCasesOfTheStandardsData) {
  std::ifstream file(BRINDEL_URL_CONFORMANCE_DATA);
  ASSERT_TRUE(file) << "cannot read the URL conformance data " << BRINDEL_URL_CONFORMANCE_DATA;
  std::stringstream text;
  text << file.rdbuf();
  const auto data = nlohmann::json::parse(replace_lone_surrogates(text.str()));

  int total = 0;
  int passed = 0;
  for (const auto& c : data) {
    // Entries that are not objects are not cases and stay out of the total.
    if (!c.is_object()) continue;
    ++total;
    const std::string input = c["input"].get<std::string>();
    const bool has_base = c.contains("base") && !c["base"].is_null();
    auto result = has_base ? brindel::url::parse(input, c["base"].get<std::string>())
                           : brindel::url::parse(input);
    // Stays empty while the case holds; the checks append to it, so one report lists all
    // mismatches of a case.
    std::string why;
    if (c.value("failure", false)) {
      if (result) why = "expected failure, got " + result->href();
    } else if (!result) {
      why = "unexpected failure: " + result.error().message;
    } else {
      const auto& u = *result;
      auto check = [&](const char* key, const std::string& got) {
        // A key the case lacks is not checked, so a case need not state each property.
        if (c.contains(key) && c[key].get<std::string>() != got) {
          why += std::string(" ") + key + ": expected " + c[key].dump() + " got " +
                 nlohmann::json(got).dump();
        }
      };
      check("href", u.href());
      check("protocol", u.protocol());
      check("username", std::string(u.username()));
      check("password", std::string(u.password()));
      check("host", u.host_with_port());
      // A missing host compares as an empty string, and so does a missing port below.
      check("hostname", std::string(u.host().value_or("")));
      check("port", u.port() ? std::to_string(*u.port()) : std::string());
      check("pathname", std::string(u.path()));
      check("search", u.search());
      check("hash", u.hash());
      check("origin", u.origin());
    }
    if (why.empty()) {
      ++passed;
    } else {
      // Does not end the test, so the remaining cases still run and the summary covers them all.
      ADD_FAILURE() << describe(c) << ": " << why;
    }
  }
  std::cout << "url conformance: " << passed << "/" << total << std::endl;
  // Guards against a data file that is cut short or replaced, which could otherwise pass with
  // fewer cases. The number must change together with the data.
  EXPECT_EQ(total, 601);
}

}  // namespace
