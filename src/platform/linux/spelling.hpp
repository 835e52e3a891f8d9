#pragma once
// Spell checking in the page's editable fields: the dictionaries there are, as Enchant (the
// library WebKit's checker uses, so the very ones it finds) lists them, their names from
// the C library's locale data, and the languages the engine checks in.
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/spelling.hpp"

struct str_enchant_broker;

namespace brindel::gtk {

// The locale's language names, most preferred first (g_get_language_names()).
[[nodiscard]] std::vector<std::string> locale_names();

// The C library's locale sources (/usr/share/i18n/locales, from the locales package).
[[nodiscard]] spelling::LocaleData system_locale_data();

// The installed dictionaries, asked of Enchant each time, so that one installed or removed
// while the shell runs is found: those of the user's own (`$ENCHANT_CONFIG_DIR/hunspell`,
// `~/.config/enchant` by default) and the system's (/usr/share/hunspell and the other
// providers' folders). Main loop only.
class Dictionaries {
 public:
  Dictionaries();
  // In name order, each once; names that are no dictionary's (core/spelling.hpp) left out.
  [[nodiscard]] std::vector<std::string> installed() const;
  // The menu's name of dictionary `name`, read once.
  [[nodiscard]] const std::string& label(const std::string& name);

 private:
  struct Free {
    void operator()(str_enchant_broker* broker) const noexcept;
  };
  std::unique_ptr<str_enchant_broker, Free> broker_;
  spelling::LocaleData locales_;
  std::map<std::string, std::string, std::less<>> labels_;
};

// Turns spell checking on for `context`, in `languages` (none: the engine's own choice).
// With `again`, the marks made in the languages before are dropped, which the engine would
// otherwise leave under words the new languages take; it marks text again as it is edited,
// as it does any text it has not checked.
void check_spelling(WebKitWebContext* context, const std::vector<std::string>& languages, bool again = false);

}  // namespace brindel::gtk
