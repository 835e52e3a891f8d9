/*
 * Checks the spelling code against tables of fixed inputs, with locale sources held in memory. One
 * path runs from a stored choice, through the languages of the locale and the installed
 * dictionaries, to the languages in effect, which a toggle changes and which are written back as
 * JSON. A second path reads locale sources, turns dictionary names into readable labels and builds
 * the menu from them. The table loops use EXPECT, so a failing row does not hide the rows after
 * it.
 */
#include "core/spelling.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using brindel::spelling::dictionary_label;
using brindel::spelling::effective_languages;
using brindel::spelling::is_dictionary_name;
using brindel::spelling::LocaleAddress;
using brindel::spelling::LocaleData;
using brindel::spelling::menu_items;
using brindel::spelling::MenuItem;
using brindel::spelling::read_choice;
using brindel::spelling::read_locale_address;
using brindel::spelling::toggled;
using brindel::spelling::write_choice;
using Languages = std::vector<std::string>;

TEST(Spelling, DictionaryNames) {
  // A name begins with two or three lowercase letters. Further parts follow an underscore or a
  // hyphen and may hold digits, as in es_419, or lowercase letters, as in de_DE_frami.
  for (const char* name : {"de_DE", "en", "ast", "sr_Latn_RS", "en_US-large", "de_DE_frami", "es_419", "de-DE"}) {
    EXPECT_TRUE(is_dictionary_name(name)) << name;
  }
  // This makes 65 characters that would each be allowed, so only the length can be the reason for
  // refusing the name.
  const std::string long_name = "de_" + std::string(62, 'X');
  // The names fail for different reasons: nothing there, one or four letters at the start,
  // capitals first, an empty part as in "de_" and "de__DE", or a character outside ASCII letters,
  // digits and the two separators. A slash must never pass, because it would let a name point into
  // another folder.
  for (const std::string& name : {std::string(), std::string("d"), std::string("DE_de"), std::string("de_"),
                                  std::string("de__DE"), std::string("../de"), std::string("de/DE"),
                                  std::string("de_DE.UTF-8"), std::string("de DE"), std::string("abcd"),
                                  std::string("de_D\xc3\x89"), std::string("de_DE\n"), long_name}) {
    EXPECT_FALSE(is_dictionary_name(name)) << name;
  }
}

// GLib's language names for a locale, as the engine's locale once came to the checker.
TEST(Spelling, LocaleLanguages) {
  struct Case {
    Languages names;
    Languages expected;
  };
  // The results keep the order of the input, carry no codeset or modifier and name each language
  // once: the three spellings of sr_RS give a single sr_RS. C and POSIX are no languages and
  // vanish, and so does a name with nothing before its dot or at sign.
  const Case cases[] = {
      {{"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C"}, {"de_CH", "de"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C"}, {"sr_RS", "sr"}},
      {{"C", "POSIX"}, {}},
      {{"en_US.UTF-8", "en_US", "en_US.ISO-8859-1", "en"}, {"en_US", "en"}},
      {{".UTF-8", "@euro"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // The message looks at the first name only if there is one, since the last row passes an empty
    // list.
    EXPECT_EQ(brindel::spelling::locale_languages(c.names), c.expected) << (c.names.empty() ? "" : c.names[0]);
  }
}

TEST(Spelling, ChoiceReadBackEveryFieldChecked) {
  struct Case {
    const char* json;
    // An empty optional means that there is no usable choice. A list without a single valid name
    // gives the same result as broken JSON, so callers never see a choice of zero languages in
    // these rows.
    std::optional<Languages> expected;
  };
  const Case cases[] = {
      {R"({"languages":["de_DE","en_US"]})", Languages{"de_DE", "en_US"}},
      {R"({"languages":["en_US"],"later":{"x":1}})", Languages{"en_US"}},
      // Members that are no dictionary's name, or said twice, are left out; the rest stays.
      {R"({"languages":["de_DE",7,null,"../../etc/passwd","de_DE",["en_US"],"en US","fr_FR"]})",
       Languages{"de_DE", "fr_FR"}},
      {R"({"languages":[]})", std::nullopt},
      {R"({"languages":[1,"C",""]})", std::nullopt},
      {R"({"languages":"de_DE"})", std::nullopt},
      {R"({"languages":{"de_DE":true}})", std::nullopt},
      {R"(["de_DE"])", std::nullopt},
      {R"("de_DE")", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"languages":["de_DE")", std::nullopt},
      {"", std::nullopt},
      {"\xff\xfe", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_choice(c.json), c.expected) << c.json;

  std::string many = R"({"languages":[)";
  // Adds the 26 names "xa" to "xz", with a comma before each but the first. Each is a valid name,
  // so only the limit on their number can shorten the list. The size check below needs
  // kMaxLanguages to be at most 26.
  for (char a = 'a'; a <= 'z'; ++a) many += std::string(a == 'a' ? "" : ",") + "\"x" + a + "\"";
  many += "]}";
  const auto cut = read_choice(many);
  // ASSERT ends the test here if nothing was read, because the next lines dereference the
  // optional.
  ASSERT_TRUE(cut);
  // A list that is too long is cut at the end and not refused, so the languages named first
  // survive.
  EXPECT_EQ(cut->size(), brindel::spelling::kMaxLanguages);
  EXPECT_EQ(cut->front(), "xa");
}

TEST(Spelling, ChoiceWrittenAsReadBack) {
  EXPECT_EQ(write_choice({"en_US", "de_DE"}), R"({"languages":["en_US","de_DE"]})");
  // The parentheses around the expected list keep the macro from taking the comma inside the
  // braces as the start of another argument.
  EXPECT_EQ(read_choice(write_choice({"en_US", "de_DE"})), (Languages{"en_US", "de_DE"}));
  // Nothing is written that would not be read back.
  EXPECT_EQ(write_choice({"de_DE", "de_DE", "a/b", "fr_FR"}), R"({"languages":["de_DE","fr_FR"]})");
}

// de_BE stands before de_DE on purpose of the cases below: where de_DE is expected for plain
// German, the language's own country has won over the order of the list.
const Languages kGermanAndEnglish = {"de_BE", "de_DE", "de_LU", "en_US"};
const Languages kEnglishLocale = {"en_US.UTF-8", "en_US", "en", "C"};

TEST(Spelling, EffectiveLanguages) {
  struct Case {
    const char* what;
    std::optional<Languages> chosen;
    Languages locale;
    Languages installed;
    Languages expected;
  };
  // The rows follow the order of fallback: the chosen languages still installed, then those of the
  // locale, then en_US, then the first dictionary, then nothing. A chosen dictionary that is gone
  // is not replaced by a relative: de_CH alone leads to the locale's en_US, although de_DE is
  // installed. In the en_IE row, "first of the language" means first by name and not by position,
  // so en_AU wins although en_GB is listed before it.
  const Case cases[] = {
      {"nothing chosen: the locale's", std::nullopt, kEnglishLocale, kGermanAndEnglish, {"en_US"}},
      {"the choice", Languages{"de_DE"}, kEnglishLocale, kGermanAndEnglish, {"de_DE"}},
      {"the choice, in its order", Languages{"de_DE", "en_US"}, kEnglishLocale, kGermanAndEnglish, {"de_DE", "en_US"}},
      {"the chosen dictionary is gone: the locale's", Languages{"de_CH"}, kEnglishLocale, kGermanAndEnglish, {"en_US"}},
      {"one of two chosen is gone: the other", Languages{"de_CH", "de_LU"}, kEnglishLocale, kGermanAndEnglish,
       {"de_LU"}},
      {"the locale's country has none: its language's own country", std::nullopt,
       {"de_AT.UTF-8", "de_AT", "de.UTF-8", "de", "C"}, kGermanAndEnglish, {"de_DE"}},
      {"the locale's own, and no second of its language", std::nullopt, {"de_CH.UTF-8", "de_CH", "de", "C"},
       {"de_CH", "de_DE", "en_US"}, {"de_CH"}},
      {"no dictionary of the language's own country: the first of the language", std::nullopt,
       {"en_IE.UTF-8", "en_IE", "en", "C"}, {"de_DE", "en_GB", "en_AU", "en_US"}, {"en_AU"}},
      {"two languages in LANGUAGE", std::nullopt, {"de_DE", "de", "en_US", "en", "C"}, kGermanAndEnglish,
       {"de_DE", "en_US"}},
      {"a dictionary of the language alone", std::nullopt, {"fr_CA.UTF-8", "fr_CA", "fr", "C"}, {"en_US", "fr"},
       {"fr"}},
      {"a locale without a dictionary: US English", std::nullopt, {"xx_YY.UTF-8", "xx_YY", "xx", "C"},
       kGermanAndEnglish, {"en_US"}},
      {"the C locale and no US English: the first dictionary", std::nullopt, {"C"}, {"fr_FR", "it_IT"}, {"fr_FR"}},
      {"no dictionary at all", Languages{"de_DE"}, kEnglishLocale, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(effective_languages(c.chosen, c.locale, c.installed), c.expected) << c.what;
}

TEST(Spelling, Toggled) {
  struct Case {
    const char* what;
    Languages effective;
    const char* language;
    Languages expected;
  };
  // Ticking appends, so the order of the languages is the order in which they were ticked.
  // Unticking the only language changes nothing, which keeps the list from becoming empty. In the
  // last row de_CH is not installed, so toggling de_DE both drops it and adds the new one.
  const Case cases[] = {
      {"ticked: added at the end", {"en_US"}, "de_DE", {"en_US", "de_DE"}},
      {"unticked", {"en_US", "de_DE"}, "en_US", {"de_DE"}},
      {"the last ticked stays", {"de_DE"}, "de_DE", {"de_DE"}},
      {"not installed: not added", {"en_US"}, "fr_FR", {"en_US"}},
      {"no dictionary's name: not added", {"en_US"}, "../x", {"en_US"}},
      {"a language gone meanwhile is dropped", {"de_CH", "en_US"}, "de_DE", {"en_US", "de_DE"}},
  };
  // "../x" is listed as installed so that its row can fail only on the check of the name.
  const Languages installed = {"de_DE", "en_US", "../x"};
  for (const Case& c : cases) EXPECT_EQ(toggled(c.effective, c.language, installed), c.expected) << c.what;

  Languages all;
  for (char a = 'a'; a <= 'z'; ++a) all.push_back(std::string("x") + a);
  // The list must stay shorter than the 26 names made above. With all 26 in it, "xz" would already
  // be ticked, and the toggle would remove it instead of meeting the limit.
  Languages full(all.begin(), all.begin() + brindel::spelling::kMaxLanguages);
  EXPECT_EQ(toggled(full, all.back(), all), full) << "no more than kMaxLanguages";
}

// An excerpt of the C library's de_DE, as it stands in /usr/share/i18n/locales.
const char* const kGerman = R"(comment_char %
escape_char /

% This file is part of the GNU C Library and contains locale data.
LC_IDENTIFICATION
title      "German locale for Germany"
language   "German"
territory  "Germany"
END LC_IDENTIFICATION

LC_ADDRESS
postal_fmt    "%f%N%a%N%d%N%b%N%s %h %e %r%N%z %T%N%c%N"
country_name  "Deutschland"
country_ab2   "DE"
lang_name     "Deutsch"
lang_ab       "de"
END LC_ADDRESS
)";

TEST(Spelling, LocaleAddress) {
  struct Case {
    const char* what;
    std::string source;
    // The three strings are the language's name, the country's name and the locale that the
    // address section is copied from. One that is absent or refused stays empty.
    LocaleAddress expected;
  };
  // A refused value empties only its own field: after the string that is never closed, the country
  // "DE" is still read. Code points become UTF-8, so U+00E7 turns into the bytes c3 a7. Some
  // expected strings are split in two because a hex escape swallows every hex digit after it, and
  // the "a" of "ais" is one.
  const Case cases[] = {
      {"the C library's own", kGerman, {"Deutsch", "Deutschland", ""}},
      {"characters by code point", "comment_char %\nLC_ADDRESS\nlang_name \"fran<U00E7>ais\"\ncountry_name \"France\"\n",
       {"fran\xc3\xa7" "ais", "France", ""}},
      {"outside the plane and escaped", "escape_char /\nLC_ADDRESS\nlang_name \"<U0001F600>a/\"b\"\nEND LC_ADDRESS\n",
       {"\xf0\x9f\x98\x80" "a\"b", "", ""}},
      {"a copy", "LC_ADDRESS\ncopy \"de_DE\"\nEND LC_ADDRESS\n", {"", "", "de_DE"}},
      {"a copy of no locale name", "LC_ADDRESS\ncopy \"../../etc/passwd\"\nEND LC_ADDRESS\n", {}},
      {"a line that goes on", "escape_char /\nLC_ADDRESS\nlang_name /\n   \"Deutsch\"\n", {"Deutsch", "", ""}},
      {"comments and the other parts", "% lang_name \"no\"\nLC_IDENTIFICATION\nlang_name \"no\"\nEND LC_IDENTIFICATION\n"
       "LC_ADDRESS\n  % lang_name \"no\"\nlang_name \"yes\"\nEND LC_ADDRESS\nlang_name \"after\"\n",
       {"yes", "", ""}},
      {"windows line ends", "LC_ADDRESS\r\nlang_name \"Deutsch\"\r\nEND LC_ADDRESS\r\n", {"Deutsch", "", ""}},
      {"a string never closed", "LC_ADDRESS\nlang_name \"Deutsch\ncountry_name \"DE\"\n", {"", "DE", ""}},
      {"a character by another name", "LC_ADDRESS\nlang_name \"<space>x\"\n", {}},
      {"no character", "LC_ADDRESS\nlang_name \"<U0000>x\"\n", {}},
      {"half a surrogate pair", "LC_ADDRESS\nlang_name \"<UD800>x\"\n", {}},
      {"beyond Unicode", "LC_ADDRESS\nlang_name \"<U110000>x\"\n", {}},
      {"not hexadecimal", "LC_ADDRESS\nlang_name \"<U00G7>x\"\n", {}},
      {"a control character", "LC_ADDRESS\nlang_name \"a<U0007>b\"\ncountry_name \"a\tb\"\n", {}},
      {"not UTF-8", "LC_ADDRESS\nlang_name \"fran\xe7" "ais\"\n", {}},
      {"empty", "LC_ADDRESS\nlang_name \"  \"\n", {}},
      {"too long", "LC_ADDRESS\nlang_name \"" + std::string(200, 'a') + "\"\n", {}},
      {"no address at all", "LC_IDENTIFICATION\nlanguage \"German\"\n", {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_locale_address(c.source), c.expected) << c.what;
}

// Locale sources by name, as the backend reads them from the C library's folder.
LocaleData fake_locales(std::map<std::string, std::string> files) {
  // The map is shared because both callbacks outlive this function. Each holds its own reference,
  // so the texts live as long as either callback does.
  auto shared = std::make_shared<std::map<std::string, std::string>>(std::move(files));
  LocaleData data;
  data.source = [shared](std::string_view name) -> std::optional<std::string> {
    // The map compares std::string keys, so the view has to be copied into one before the lookup.
    const auto found = shared->find(std::string(name));
    if (found == shared->end()) return std::nullopt;
    return found->second;
  };
  // The names come out sorted, as the map keeps them: "eo" before "eo_XX", and de_CH before de_DE.
  data.names = [shared] {
    std::vector<std::string> names;
    for (const auto& [name, text] : *shared) names.push_back(name);
    return names;
  };
  return data;
}

// Builds a source with only an address section. The arguments go in unescaped, so a double quote
// in one would end its string early.
std::string address(const char* language, const char* country) {
  return std::string("LC_ADDRESS\nlang_name \"") + language + "\"\ncountry_name \"" + country + "\"\nEND LC_ADDRESS\n";
}

TEST(Spelling, DictionaryLabels) {
  // The entries cover a section given in full, one reached through a copy (de_CH takes its text
  // from de_CH_base) and two that copy each other. eo_XX carries false names on purpose, so a
  // label for "eo" taken from it would show at once.
  const LocaleData data = fake_locales({
      {"de_DE", kGerman},
      {"de_DE@euro", "LC_ADDRESS\ncopy \"de_DE\"\nEND LC_ADDRESS\n"},
      {"de_CH", "LC_ADDRESS\ncopy \"de_CH_base\"\nEND LC_ADDRESS\n"},
      {"de_CH_base", address("Deutsch", "Schweiz")},
      {"en_AU", address("English", "Australia")},
      {"en_US", address("English", "United States")},
      {"fr_FR", "LC_ADDRESS\nlang_name \"fran<U00E7>ais\"\ncountry_name \"France\"\nEND LC_ADDRESS\n"},
      {"sr_RS", address("\xd1\x81\xd1\x80\xd0\xbf\xd1\x81\xd0\xba\xd0\xb8", "Srbija")},
      {"xx_AA", "LC_ADDRESS\ncopy \"xx_BB\"\nEND LC_ADDRESS\n"},
      {"xx_BB", "LC_ADDRESS\ncopy \"xx_AA\"\nEND LC_ADDRESS\n"},
      {"eo", "LC_ADDRESS\nlang_name \"Esperanto\"\nEND LC_ADDRESS\n"},
      {"eo_XX", address("wrong", "wrong")},
  });
  struct Case {
    const char* name;
    const char* label;
  };
  // The country is looked up apart from the language, and any other part follows it after a comma:
  // sr_Latn_RS takes "Srbija" from sr_RS and then adds "Latn". For de_AT another German locale
  // still supplies "Deutsch", and the bare code AT takes the country's place.
  const Case cases[] = {
      {"de_DE", "Deutsch (Deutschland)"},
      {"en_US", "English (United States)"},
      {"fr_FR", "fran\xc3\xa7" "ais (France)"},
      {"de_CH", "Deutsch (Schweiz)"},
      {"de_DE_frami", "Deutsch (Deutschland, frami)"},
      {"en_US-large", "English (United States, large)"},
      // A language alone: its name from a locale of that language, the language's own first.
      {"en", "English"},
      {"eo", "Esperanto"},
      {"de", "Deutsch"},
      // A country no locale has.
      {"de_AT", "Deutsch (AT)"},
      {"sr_Latn_RS", "\xd1\x81\xd1\x80\xd0\xbf\xd1\x81\xd0\xba\xd0\xb8 (Srbija, Latn)"},
      // Copies that go round in a circle, and languages no locale knows: the name as it is.
      {"xx_AA", "xx_AA"},
      {"zz_ZZ", "zz_ZZ"},
      {"../de_DE", "../de_DE"},
  };
  for (const Case& c : cases) EXPECT_EQ(dictionary_label(c.name, data), c.label) << c.name;
  EXPECT_EQ(dictionary_label("de_DE", LocaleData{}), "de_DE") << "no locale data at all";
}

TEST(Spelling, MenuItems) {
  const Languages installed = {"en_US", "de_DE", "de_BE", "fr_FR"};
  // Labels belong to the installed names by position. The last one is empty, so the item for fr_FR
  // shows the name itself.
  const Languages labels = {"English (United States)", "Deutsch (Deutschland)", "Deutsch (Belgien)", ""};
  // The two flags of an item say whether it is ticked and whether it can be changed. The items
  // come sorted and not in the order of installation. Two are ticked here, so either may be
  // unticked.
  EXPECT_EQ(menu_items(installed, labels, {"en_US", "de_DE"}),
            (std::vector<MenuItem>{{"de_BE", "Deutsch (Belgien)", false, true},
                                   {"de_DE", "Deutsch (Deutschland)", true, true},
                                   {"en_US", "English (United States)", true, true},
                                   {"fr_FR", "fr_FR", false, true}}));
  // The one language ticked cannot be unticked; one ticked that is no longer installed
  // is not in the menu and does not count.
  EXPECT_EQ(menu_items({"en_US", "de_DE"}, {"English", "Deutsch"}, {"de_CH", "en_US"}),
            (std::vector<MenuItem>{{"de_DE", "Deutsch", false, true}, {"en_US", "English", true, false}}));
  // A ticked language does not create an item when no dictionary is installed.
  EXPECT_TRUE(menu_items({}, {}, {"en_US"}).empty());
}

}  // namespace
