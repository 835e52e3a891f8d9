/*
 * Finds out which locales and dictionaries the system offers and switches on the engine's spell
 * checking. The C library's locale sources are read through two functions handed out as a
 * LocaleData, from which Dictionaries makes its labels; the dictionaries themselves are listed by
 * Enchant. Names read from the locale folder or reported by Enchant pass a check from the spelling
 * core before they are used.
 */
#include "platform/linux/spelling.hpp"

#include <enchant.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/guard.hpp"

namespace brindel::gtk {
namespace {

constexpr const char* kLocaleSources = "/usr/share/i18n/locales";
// The largest of the C library's sources is a few tens of kilobytes.
constexpr std::size_t kMaxLocaleSourceBytes = 256 * 1024;

std::optional<std::string> read_locale_source(std::string_view name) {
  // The name becomes part of a path below, so it has to pass as a locale name before the file
  // system is touched.
  if (!spelling::is_locale_name(name)) return std::nullopt;
  g_autofree gchar* path = g_build_filename(kLocaleSources, std::string(name).c_str(), nullptr);
  GStatBuf st{};
  // Only regular files are opened, as reading a pipe could block. The size is checked before
  // reading, so a file of 300 KB (307200 bytes against 262144) is never loaded, and again
  // afterwards because the file may have grown in between.
  if (g_stat(path, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxLocaleSourceBytes) {
    return std::nullopt;
  }
  g_autofree gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path, &text, &length, nullptr) || length > kMaxLocaleSourceBytes) return std::nullopt;
  return std::string(text, length);
}

std::vector<std::string> locale_source_names() {
  std::vector<std::string> names;
  g_autoptr(GDir) dir = g_dir_open(kLocaleSources, 0, nullptr);
  if (!dir) return names;
  while (const gchar* name = g_dir_read_name(dir)) {
    if (spelling::is_locale_name(name)) names.emplace_back(name);
  }
  // A directory is read in no particular order; sorting makes the result the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

// Enchant, a C library, calls this once for each dictionary, so no exception may leave it. `data`
// is the vector that installed() passes along.
void add_dictionary(const char* const tag, const char* const, const char* const, const char* const,
                    void* data) noexcept {
  guarded([&] {
    auto* names = static_cast<std::vector<std::string>*>(data);
    if (tag && spelling::is_dictionary_name(tag)) names->emplace_back(tag);
  });
}

}  // namespace

std::vector<std::string> locale_names() {
  std::vector<std::string> names;
  // The order is the user's preference and is kept: LANGUAGE=de:en_US gives de, en_US, en, C.
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) names.emplace_back(*name);
  return names;
}

spelling::LocaleData system_locale_data() { return {read_locale_source, locale_source_names}; }

void Dictionaries::Free::operator()(str_enchant_broker* broker) const noexcept { enchant_broker_free(broker); }

Dictionaries::Dictionaries() : broker_(enchant_broker_init()), locales_(system_locale_data()) {}

std::vector<std::string> Dictionaries::installed() const {
  std::vector<std::string> names;
  if (!broker_) return names;
  enchant_broker_list_dicts(broker_.get(), add_dictionary, &names);
  std::sort(names.begin(), names.end());
  // unique() drops only neighbouring duplicates, hence the sort before it: en_US, de_DE, en_US
  // becomes de_DE, en_US.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

const std::string& Dictionaries::label(const std::string& name) {
  auto found = labels_.find(name);
  // A label is worked out on the first request and then kept, so locale sources changed later do
  // not alter it.
  if (found == labels_.end()) found = labels_.emplace(name, spelling::dictionary_label(name, locales_)).first;
  return found->second;
}

// An empty `languages` leaves the context's present languages in place and still turns checking
// on.
void check_spelling(WebKitWebContext* context, const std::vector<std::string>& languages, bool again) {
  if (!languages.empty()) {
    std::vector<const gchar*> list;
    list.reserve(languages.size() + 1);
    for (const std::string& language : languages) list.push_back(language.c_str());
    // The engine finds the end of the list by this null; the other entries point into `languages`,
    // which must stay unchanged until the call returns.
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
  }
  // Turned off, the engine removes every page's marks; turned on, it marks again what is
  // edited from then on.
  if (again) webkit_web_context_set_spell_checking_enabled(context, FALSE);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace brindel::gtk
