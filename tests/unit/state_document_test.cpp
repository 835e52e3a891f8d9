/*
 * Checks the document that keeps the saved entries of several features in one JSON object. Text is
 * parsed into entries, single entries are set or erased, and the whole is written as text that
 * must parse again. Most checks go through that round trip, because a feature's write must leave
 * the entries of the others alone. Bad input ends in an empty document or a refused call.
 */
#include "core/state_document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using brindel::state::Document;
using brindel::state::kMaxEntries;
using brindel::state::kMaxFileBytes;

TEST(StateDocument, WhatIsNoStateOfTheShellsIsAnEmptyDocument) {
  // The explicit length of 5 is needed because that text begins with a zero byte, which would
  // otherwise end it at once. The rows of brackets test the limit on nesting, far beyond it and at
  // a depth of about 40. The last text is valid JSON, but its padding alone fills kMaxFileBytes,
  // so it is refused whole and not cut.
  const std::vector<std::string> texts{
      "",
      "{",
      "{\"window\": {\"width\": 700, \"height\": 42",  // cut short
      std::string("\x00\x01\xff{}", 5),
      "[1, 2, 3]",
      "\"window\"",
      "null",
      "{} {}",
      "{\"a\": 1} trailing",
      "{\"zoom\": 1.5, // a comment\n}",
      std::string(200000, '[') + std::string(200000, ']'),
      "{\"window\": " + std::string(40, '[') + std::string(40, ']') + "}",  // deeper than any entry
      "{\"bad\": \"\xc3\x28\"}",  // not UTF-8
      "{\"window\": {\"width\": 1}, \"pad\": \"" + std::string(kMaxFileBytes, 'x') + "\"}",
  };
  for (const auto& text : texts) {
    const Document document = Document::parse(text);
    // Only the first 60 bytes go into the message, since some of these texts are very long.
    EXPECT_TRUE(document.empty()) << text.substr(0, 60);
    EXPECT_EQ(document.text(), "{}\n");
  }
}

TEST(StateDocument, EntriesOfEveryFeatureSurviveAnotherFeaturesWrite) {
  // A newer version's entry, and an entry one feature cannot read, stay as they are when
  // another feature writes its own.
  Document document = Document::parse(R"({
    "spelling": ["de_DE", "en_US"],
    "window": {"width": 900, "height": 650, "x": 150, "y": 90, "maximized": false},
    "zoom": "garbage",
    "future.thing": {"a": [1, {"b": null}]}
  })");
  EXPECT_TRUE(document.set("window", R"({"width": 1000, "height": 700, "maximized": true})"));
  const Document reread = Document::parse(document.text());
  // Entries come back as compact JSON text, not byte for byte: blanks are gone, strings keep their
  // quotes and the members of an object are sorted by name, as "window" shows below.
  EXPECT_EQ(reread.entry("spelling"), R"(["de_DE","en_US"])");
  EXPECT_EQ(reread.entry("zoom"), R"("garbage")");
  EXPECT_EQ(reread.entry("future.thing"), R"({"a":[1,{"b":null}]})");
  EXPECT_EQ(reread.entry("window"), R"({"height":700,"maximized":true,"width":1000})");
  EXPECT_EQ(reread.text(), document.text());
  document.erase("zoom");
  // Erasing a name that has no entry is allowed and changes nothing.
  document.erase("never-there");
  EXPECT_FALSE(Document::parse(document.text()).entry("zoom"));
  EXPECT_TRUE(Document::parse(document.text()).entry("spelling"));
}

TEST(StateDocument, TheTextIsOneObjectWithAnEntryPerLine) {
  Document document;
  EXPECT_TRUE(document.set("zoom", "1.25"));
  EXPECT_TRUE(document.set("window", " { \"width\" : 1 } "));
  // "window" comes first although it was set last, because entries are written in order of their
  // names.
  EXPECT_EQ(document.text(), "{\n  \"window\": {\"width\":1},\n  \"zoom\": 1.25\n}\n");
}

TEST(StateDocument, NamesNoFeatureCouldHaveAndValuesThatAreNoJsonAreRefused) {
  Document document;
  // The last name is one character over the limit of 64.
  const std::vector<std::string> names{"", "Window", "win dow", "a\"b", "a\\b", "\xc3\xa9t\xc3\xa9", std::string(65, 'a')};
  for (const std::string& name : names) {
    EXPECT_FALSE(document.set(name, "1")) << name;
  }
  EXPECT_TRUE(document.set(std::string(64, 'a'), "1"));
  EXPECT_TRUE(document.set("a-b_c.1", "1"));
  for (const char* json : {"", "{", "1 2", "nope", "[1,]"}) EXPECT_FALSE(document.set("zoom", json)) << json;
  // A refused value leaves no entry behind under its name.
  EXPECT_FALSE(document.entry("zoom"));
  // Read from a file, such members are left out; the rest stays.
  const Document read = Document::parse(R"({"Bad Name": 1, "": 2, "good": 3})");
  EXPECT_EQ(read.text(), "{\n  \"good\": 3\n}\n");
}

TEST(StateDocument, TheDocumentNeverGrowsPastItsLimits) {
  Document document;
  for (std::size_t i = 0; i < kMaxEntries; ++i) EXPECT_TRUE(document.set("e" + std::to_string(i), "1"));
  EXPECT_FALSE(document.set("one-more", "1"));
  // Replacing an entry does not raise their number, so it still works when the document is full.
  EXPECT_TRUE(document.set("e0", "2")) << "an entry there may change";

  Document big;
  const std::string huge = "\"" + std::string(kMaxFileBytes, 'x') + "\"";
  EXPECT_FALSE(big.set("big", huge));
  EXPECT_TRUE(big.set("half", "\"" + std::string(kMaxFileBytes / 2, 'x') + "\""));
  // The limit applies to the whole text: each half fits alone, but both with their quotes and
  // names do not.
  EXPECT_FALSE(big.set("other-half", "\"" + std::string(kMaxFileBytes / 2, 'x') + "\""));
  EXPECT_LE(big.text().size(), kMaxFileBytes);
  EXPECT_FALSE(Document::parse(big.text()).empty()) << "what it writes, it reads";
}

}  // namespace
