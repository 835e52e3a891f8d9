#pragma once
// Which languages the spell checker uses: those the user ticked in the context menu of a
// text field, as far as their dictionaries are installed; otherwise the locale's languages
// that have one. The choice is kept in the state file's "spelling" entry, and stays as it
// was when a dictionary goes away, so that the language comes back with the dictionary.
// The menu names each dictionary in its own language ("Deutsch (Deutschland)"), from the C
// library's locale data. Pure: the backend lists the dictionaries (Enchant's), reads the
// locale data and tells the engine.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::spelling {

// The name of its entry in the state file.
inline constexpr std::string_view kEntry = "spelling";
// More languages than anyone writes in; a longer list read back is cut here.
inline constexpr std::size_t kMaxLanguages = 16;
inline constexpr std::size_t kMaxNameBytes = 64;

// A dictionary's name as Enchant lists it and the engine takes it: a language code of two
// or three lower-case letters, then parts of ASCII letters and digits after '_' or '-'
// ("de_DE", "en", "sr_Latn_RS", "en_US-large"), at most kMaxNameBytes. Anything else (a
// file name with dots or slashes, text with spaces) is no dictionary of the shell's: it
// is never offered, kept or used to find a file.
[[nodiscard]] bool is_dictionary_name(std::string_view name) noexcept;

// The languages the locale asks for, most preferred first, from its language names as
// GLib gives them ("de_CH.UTF-8", "de_CH", "de", "C"): each without encoding and modifier,
// without the C and POSIX locales, each once.
[[nodiscard]] std::vector<std::string> locale_languages(const std::vector<std::string>& names);

// The languages the entry keeps, in the order they were ticked. Every part is checked: a
// member that is no dictionary name is left out, and an entry that is no object with a
// "languages" list of at least one name is no choice at all.
[[nodiscard]] std::optional<std::vector<std::string>> read_choice(std::string_view json);
[[nodiscard]] std::string write_choice(const std::vector<std::string>& languages);

// The languages to check in, given the user's choice, the locale's language names and the
// installed dictionaries:
// - the chosen languages that are installed, in their order;
// - when nothing was chosen, or none of the chosen is installed any more: for each of the
//   locale's languages its own dictionary, or else one of its language (the one of the
//   language's own country, "de_DE" for "de", else the first), unless a dictionary of that
//   language is already in the list;
// - when none of those is installed: US English, else the first installed dictionary;
// - with no dictionary at all, none.
[[nodiscard]] std::vector<std::string> effective_languages(const std::optional<std::vector<std::string>>& chosen,
                                                           const std::vector<std::string>& locale_names,
                                                           const std::vector<std::string>& installed);

// The choice once the user ticks or unticks `language` in a menu that showed `effective`
// ticked: `language` is added at the end, or taken out, of the installed languages of
// `effective`. The last ticked language cannot be taken out (spell checking always has
// one), and a language that is not installed is never added.
[[nodiscard]] std::vector<std::string> toggled(const std::vector<std::string>& effective, std::string_view language,
                                               const std::vector<std::string>& installed);

// What the C library's locale source (/usr/share/i18n/locales/NAME) says of a language in
// its LC_ADDRESS part: the language's and the country's names in that language, or the
// locale that part copies. Names are decoded (<U00E7> is "ç") and checked: one that is
// not UTF-8 without control characters, or is longer than kMaxLabelPartBytes, is left out.
struct LocaleAddress {
  std::string language_name;
  std::string country_name;
  std::string copy;
  friend bool operator==(const LocaleAddress&, const LocaleAddress&) = default;
};
inline constexpr std::size_t kMaxLabelPartBytes = 96;
[[nodiscard]] LocaleAddress read_locale_address(std::string_view source);

// Whether `name` may name a locale source file: letters, digits, '_' and '@', at most 64
// bytes (no path, no dots).
[[nodiscard]] bool is_locale_name(std::string_view name) noexcept;

// Where the backend finds the locale data: the text of locale source `name` (already a
// locale name), or nothing; and the names of the sources there are.
struct LocaleData {
  std::function<std::optional<std::string>(std::string_view name)> source;
  std::function<std::vector<std::string>()> names;
};

// The menu's name of dictionary `name`: the language's name in its own language, with its
// country's and what else the dictionary's name says after it ("Deutsch (Deutschland)",
// "English", "English (United States, large)"), from the locale of that language and
// country, or for a dictionary of a language alone from any locale of that language. A
// dictionary whose language the locale data does not know is shown by its name.
[[nodiscard]] std::string dictionary_label(std::string_view name, const LocaleData& data);

// One of the menu's items: a dictionary, its label, whether it is ticked, and whether the
// user may change that (not for the one language left ticked).
struct MenuItem {
  std::string language;
  std::string label;
  bool ticked = false;
  bool can_change = true;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The menu of the installed dictionaries (`labels[i]` names `installed[i]`), ordered by
// label, then name; `effective` ticked.
[[nodiscard]] std::vector<MenuItem> menu_items(const std::vector<std::string>& installed,
                                               const std::vector<std::string>& labels,
                                               const std::vector<std::string>& effective);

}  // namespace brindel::spelling
