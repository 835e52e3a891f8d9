// The Linux backend's readings of desktop settings: the settings portal's color-scheme
// values, GTK's dark preference from them, and the spelling languages from the locale,
// as WebKit takes them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/appearance.hpp"
#include "platform/linux/dbus/appearance_portal.hpp"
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

TEST(SpellingLanguages, FromLocaleNames) {
  using brindel::gtk::spelling_languages;
  struct Case {
    std::vector<const char*> names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C", nullptr}, {"de_CH", "de"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C", nullptr}, {"sr_RS", "sr"}},
      {{"C", "POSIX", nullptr}, {}},
      {{"en_US.UTF-8", "en_US", "en_US.ISO-8859-1", "en", nullptr}, {"en_US", "en"}},
      {{".UTF-8", "@euro", nullptr}, {}},
      {{nullptr}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(spelling_languages(c.names.data()), c.expected) << c.names[0];
  EXPECT_TRUE(spelling_languages(nullptr).empty());
}

std::vector<std::string> loaded(WebKitWebContext* context) {
  std::vector<std::string> out;
  const gchar* const* languages = webkit_web_context_get_spell_checking_languages(context);
  for (; languages && *languages; ++languages) out.emplace_back(*languages);
  return out;
}

// US English is installed with the set-up; a locale without a dictionary falls back to it.
TEST(EnableSpellChecking, LocaleLanguagesWithADictionaryElseUsEnglish) {
  struct Case {
    const char* language;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"en_US.UTF-8", {"en_US"}},
      {"xx_YY.UTF-8", {"en_US"}},
      {"C", {"en_US"}},
  };
  for (const Case& c : cases) {
    // The first of GLib's locale variables, so it alone decides.
    g_setenv("LANGUAGE", c.language, TRUE);
    g_autoptr(WebKitWebContext) context = webkit_web_context_new();
    brindel::gtk::enable_spell_checking(context);
    EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context)) << c.language;
    EXPECT_EQ(loaded(context), c.expected) << c.language;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // WebKit's contexts need GTK and a display.
  if (!gtk_init_check(&argc, &argv)) return 1;
  return RUN_ALL_TESTS();
}
