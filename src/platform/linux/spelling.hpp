#pragma once
// Spell checking in the page's editable fields, in the user's languages.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace brindel::gtk {

// The dictionaries to ask for, most preferred first, from the locale's language names
// (g_get_language_names(): "de_CH.UTF-8", "de_CH", "de", "C"): each name without its
// encoding and modifier, without the C and POSIX locales, each once.
[[nodiscard]] std::vector<std::string> spelling_languages(const char* const* language_names);

// Turns spell checking on for `context` with the locale's languages. WebKit keeps those
// Enchant has a dictionary for; when it has none of them, US English is asked for, which
// the set-up installs.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace brindel::gtk
