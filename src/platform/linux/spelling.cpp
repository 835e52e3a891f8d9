/*
 * Reduces the locale's names to dictionary names, hands them to the WebKit context, then reads
 * back what it kept to decide on the fallback.
 */
#include "platform/linux/spelling.hpp"

#include <algorithm>
#include <string_view>

namespace brindel::gtk {

std::vector<std::string> spelling_languages(const char* const* language_names) {
  std::vector<std::string> languages;
  if (!language_names) return languages;
  for (const char* const* name = language_names; *name; ++name) {
    std::string_view text(*name);
    // With "de_CH.UTF-8" the cut leaves "de_CH", so a later plain "de_CH" is dropped as a
    // duplicate; without either mark find_first_of gives npos and the name stays whole.
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX") continue;
    std::string language(text);
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) {
      languages.push_back(std::move(language));
    }
  }
  return languages;
}

namespace {

void set_languages(WebKitWebContext* context, const std::vector<std::string>& languages) {
  std::vector<const gchar*> list;
  list.reserve(languages.size() + 1);
  for (const std::string& language : languages) list.push_back(language.c_str());
  // The array ends at this null; its pointers borrow from `languages`, which outlives the call.
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
}

bool has_loaded_language(WebKitWebContext* context) {
  const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context);
  return loaded && loaded[0];
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  const std::vector<std::string> languages = spelling_languages(g_get_language_names());
  if (!languages.empty()) set_languages(context, languages);
  // Also covers an empty list, as from the C locale alone, where the call above is skipped.
  if (!has_loaded_language(context)) set_languages(context, {"en_US"});
}

}  // namespace brindel::gtk
