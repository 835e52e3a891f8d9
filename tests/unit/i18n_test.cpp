/*
 * Checks the text functions: filling named places in a pattern, translating a text, and choosing
 * between singular and plural. The translator is state shared by the whole process, so the tests
 * that set one clear it again before they end.
 */
#include "core/i18n.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using brindel::i18n::fill;
using brindel::i18n::set_translator;
using brindel::i18n::tr;
using brindel::i18n::trn;

TEST(I18n, FillPutsEachValueWhereThePatternNamesIt) {
  struct Case {
    std::string pattern;
    std::string expected;
  };
  // A name without a value and a brace without its partner are copied as they stand; a name used
  // twice is filled twice.
  const std::vector<Case> table{
      {"Download failed: {file}", "Download failed: report.pdf"},
      {"{host} sagt", "chat.example sagt"},
      {"{file} von {host}", "report.pdf von chat.example"},
      {"{host}: {host}", "chat.example: chat.example"},
      {"{unknown} stays", "{unknown} stays"},
      {"no names", "no names"},
      {"{", "{"},
      {"}{file", "}{file"},
      {"{file", "{file"},
      {"", ""},
  };
  for (const Case& c : table) {
    EXPECT_EQ(fill(c.pattern, {{"file", "report.pdf"}, {"host", "chat.example"}}), c.expected) << c.pattern;
  }
  // A value is never read as a pattern itself: what a server sends stays as it came.
  EXPECT_EQ(fill("{file}", {{"file", "{host}"}, {"host", "x"}}), "{host}");
}

TEST(I18n, TrUsesTheTranslatorAndFallsBackToTheText) {
  EXPECT_STREQ(tr("Try now"), "Try now") << "no translator";
  // Returning nullptr means there is no translation, and tr then gives back the text it was
  // passed.
  set_translator([](const char* text) noexcept -> const char* {
    if (std::strcmp(text, "Try now") == 0) return "Jetzt versuchen";
    return nullptr;
  });
  EXPECT_STREQ(tr("Try now"), "Jetzt versuchen");
  EXPECT_STREQ(tr("Cancel"), "Cancel") << "no translation";
  set_translator(nullptr);
  EXPECT_STREQ(tr("Try now"), "Try now");
}

TEST(I18n, TrnPicksTheFormForTheNumber) {
  EXPECT_STREQ(trn("{n} more message", "{n} more messages", 1), "{n} more message");
  EXPECT_STREQ(trn("{n} more message", "{n} more messages", 0), "{n} more messages");
  EXPECT_STREQ(trn("{n} more message", "{n} more messages", 2), "{n} more messages");
  // The rule looks at the last digits: 21 ends in 1 and takes the first form, while 11 is excluded
  // by n % 100.
  set_translator(nullptr, [](const char*, const char*, unsigned long n) noexcept -> const char* {
    return n % 10 == 1 && n % 100 != 11 ? "one form" : "other form";
  });
  EXPECT_STREQ(trn("a", "b", 21), "one form");
  EXPECT_STREQ(trn("a", "b", 11), "other form");
  set_translator(nullptr);
}

}  // namespace
