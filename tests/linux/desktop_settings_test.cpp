// The Linux backend's readings of desktop settings: the settings portal's color-scheme
// values, GTK's dark preference from them, and the spelling dictionaries there are, their
// names and the locale's languages, as WebKit takes them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/appearance.hpp"
#include "platform/linux/dbus/appearance_portal.hpp"
#include "core/spelling.hpp"
#include "platform/linux/spelling.hpp"

namespace {

using brindel::gtk::color_scheme_from_variant;
using brindel::gtk::ColorScheme;
using brindel::gtk::VariantPtr;

VariantPtr sink(GVariant* v) { return VariantPtr(g_variant_ref_sink(v)); }

TEST(ColorSchemeFromVariant, ReadOneReadAndNonsense) {
  struct Case {
    const char* text;  // GVariant text format
    std::optional<ColorScheme> expected;
  };
  const Case cases[] = {
      {"uint32 0", ColorScheme::NoPreference},
      {"uint32 1", ColorScheme::PreferDark},
      {"uint32 2", ColorScheme::PreferLight},
      {"<uint32 1>", ColorScheme::PreferDark},    // Read's extra variant
      {"<<uint32 2>>", ColorScheme::PreferLight},  // and a portal nesting further
      {"uint32 3", std::nullopt},
      {"uint32 4294967295", std::nullopt},
      {"int32 1", std::nullopt},
      {"'prefer-dark'", std::nullopt},
      {"<true>", std::nullopt},
      {"<<<<<uint32 1>>>>>", std::nullopt},  // deeper than any portal nests: refused
  };
  for (const Case& c : cases) {
    g_autoptr(GError) error = nullptr;
    VariantPtr value = sink(g_variant_parse(nullptr, c.text, nullptr, nullptr, &error));
    ASSERT_TRUE(value) << c.text << ": " << (error ? error->message : "");
    EXPECT_EQ(color_scheme_from_variant(value.get()), c.expected) << c.text;
  }
  EXPECT_EQ(color_scheme_from_variant(nullptr), std::nullopt);
}

TEST(PreferDark, PortalDecidesUnlessItHasNoPreference) {
  using brindel::gtk::prefer_dark;
  for (bool theme : {false, true}) {
    EXPECT_TRUE(prefer_dark(ColorScheme::PreferDark, theme));
    EXPECT_FALSE(prefer_dark(ColorScheme::PreferLight, theme));
    EXPECT_EQ(prefer_dark(ColorScheme::NoPreference, theme), theme);
  }
}

std::vector<std::string> loaded(WebKitWebContext* context) {
  std::vector<std::string> out;
  const gchar* const* languages = webkit_web_context_get_spell_checking_languages(context);
  for (; languages && *languages; ++languages) out.emplace_back(*languages);
  return out;
}

// A dictionary of the user's own, in the folder Enchant reads them from (set in main).
std::string private_dictionaries() {
  return std::string(g_getenv("ENCHANT_CONFIG_DIR")) + "/hunspell";
}

// The dictionaries the shell offers are those the engine's checker finds: each one listed
// loads, the user's own in the private folder included.
TEST(Spelling, WhatEnchantListsTheEngineLoads) {
  brindel::gtk::Dictionaries dictionaries;
  const std::vector<std::string> installed = dictionaries.installed();
  ASSERT_NE(std::find(installed.begin(), installed.end(), "en_US"), installed.end())
      << "US English, which tools/bootstrap.sh installs (hunspell-en-us), is not listed";
  ASSERT_NE(std::find(installed.begin(), installed.end(), "en_ZA"), installed.end()) << "the private dictionary";
  EXPECT_TRUE(std::is_sorted(installed.begin(), installed.end()));
  for (const std::string& name : installed) {
    g_autoptr(WebKitWebContext) context = webkit_web_context_new();
    brindel::gtk::check_spelling(context, {name});
    EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context)) << name;
    EXPECT_EQ(loaded(context), std::vector<std::string>{name}) << name;
  }
}

// Without a choice: the locale's languages with a dictionary, else US English.
TEST(Spelling, LocaleLanguagesWithADictionaryElseUsEnglish) {
  struct Case {
    const char* language;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"en_US.UTF-8", {"en_US"}},
      {"en_ZA", {"en_ZA"}},
      {"xx_YY.UTF-8", {"en_US"}},
      {"C", {"en_US"}},
  };
  brindel::gtk::Dictionaries dictionaries;
  for (const Case& c : cases) {
    // The first of GLib's locale variables, so it alone decides.
    g_setenv("LANGUAGE", c.language, TRUE);
    const auto languages =
        brindel::spelling::effective_languages(std::nullopt, brindel::gtk::locale_names(), dictionaries.installed());
    g_autoptr(WebKitWebContext) context = webkit_web_context_new();
    brindel::gtk::check_spelling(context, languages);
    EXPECT_EQ(loaded(context), c.expected) << c.language;
  }
}

// The names come from the C library's locale sources (the locales package).
TEST(Spelling, LabelsFromTheSystemsLocaleData) {
  ASSERT_TRUE(g_file_test("/usr/share/i18n/locales/de_DE", G_FILE_TEST_IS_REGULAR))
      << "no locale sources: install the locales package (tools/bootstrap.sh test)";
  brindel::gtk::Dictionaries dictionaries;
  EXPECT_EQ(dictionaries.label("en_US"), "English (United States)");
  EXPECT_EQ(dictionaries.label("de_DE"), "Deutsch (Deutschland)");
  EXPECT_EQ(dictionaries.label("fr_CA"), "fran\xc3\xa7" "ais (Canada)");
  EXPECT_EQ(dictionaries.label("de"), "Deutsch");
  EXPECT_EQ(dictionaries.label("zz_ZZ"), "zz_ZZ");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // WebKit's contexts need GTK and a display.
  if (!gtk_init_check(&argc, &argv)) return 1;
  // A private dictionary (US English's files under another name) in a folder of this run.
  g_autofree gchar* folder = g_dir_make_tmp("brindel-enchant-XXXXXX", nullptr);
  if (!folder) return 1;
  g_setenv("ENCHANT_CONFIG_DIR", folder, TRUE);
  const std::string hunspell = private_dictionaries();
  g_mkdir(hunspell.c_str(), 0700);
  for (const char* ext : {".aff", ".dic"}) {
    g_autofree gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents((std::string("/usr/share/hunspell/en_US") + ext).c_str(), &text, &length, nullptr)) return 1;
    g_file_set_contents((hunspell + "/en_ZA" + ext).c_str(), text, static_cast<gssize>(length), nullptr);
  }
  const int status = RUN_ALL_TESTS();
  for (const char* ext : {".aff", ".dic"}) g_remove((hunspell + "/en_ZA" + ext).c_str());
  g_rmdir(hunspell.c_str());
  g_rmdir(folder);
  return status;
}
