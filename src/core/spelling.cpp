/*
 * Chooses the spelling dictionaries in use and names them for a menu. `read_choice` and
 * `write_choice` convert the user's choice from and to JSON; `effective_languages` reduces that
 * choice, or else the locale's languages, to installed dictionaries, and `toggled` works out the
 * list after one menu click. For the labels, `dictionary_label` finds language and country names
 * in locale sources, which `read_locale_address` parses, and `menu_items` combines labels and
 * ticks. All functions work on their arguments alone; files and locale data are reached only
 * through the callbacks in `LocaleData`.
 */
#include "core/spelling.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/unicode.hpp"

namespace brindel::spelling {
namespace {

// These tests cover ASCII only and do not depend on the process's locale, unlike those of
// <cctype>. Bytes of multi-byte UTF-8 characters match none of them, even where char is signed.
bool lower(char c) noexcept { return c >= 'a' && c <= 'z'; }
bool upper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool alnum(char c) noexcept { return lower(c) || upper(c) || digit(c); }

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps the first occurrence in its place, so the order of preference survives duplicates.
void add_once(std::vector<std::string>& list, std::string_view item) {
  if (!contains(list, item)) list.emplace_back(item);
}

// "de_DE" -> {"de", "DE"}; "sr_Latn_RS-x" -> {"sr", "Latn", "RS", "x"}.
std::vector<std::string_view> parts_of(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    // The extra pass at `i == name.size()` closes the last part, so there is at least one part
    // even for an empty name, and `language_of` may call front() unchecked. The parts are views
    // into `name`, which must outlive them.
    if (i == name.size() || name[i] == '_' || name[i] == '-') {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string_view language_of(std::string_view name) { return parts_of(name).front(); }

bool is_territory(std::string_view part) noexcept {
  // Two capitals ("DE") or three digits ("419").
  return (part.size() == 2 && upper(part[0]) && upper(part[1])) ||
         (part.size() == 3 && digit(part[0]) && digit(part[1]) && digit(part[2]));
}

bool is_script(std::string_view part) noexcept {
  return part.size() == 4 && upper(part[0]) && lower(part[1]) && lower(part[2]) && lower(part[3]);
}

// "de" -> "de_DE": the language's own country, where two-letter codes match.
std::string own_country(std::string_view language) {
  std::string name(language);
  // A guess by spelling alone: "pt" gives "pt_PT", and "en" gives "en_EN", which callers must look
  // up before relying on it. Anything but two lower-case letters comes back unchanged.
  if (language.size() != 2 || !lower(language[0]) || !lower(language[1])) return name;
  name += '_';
  for (char c : language) name += static_cast<char>(c - 'a' + 'A');
  return name;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// `c` must already be a valid code point, as `read_string` checks before the call. Example: U+00E7
// takes the two-byte branch, 0xC0 | 3 = 0xC3 and 0x80 | 0x27 = 0xA7.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text fit for a menu: UTF-8, no control characters, not empty, not too long.
bool fit_for_label(std::string_view text) {
  if (text.empty() || text.size() > kMaxLabelPartBytes) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 0;
    const auto c = unicode::decode_utf8(text, pos, length);
    // Malformed UTF-8 is refused along with the control characters: those below 0x20, then DEL and
    // the range up to 0x9F. The limit above counts bytes, not characters.
    if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return false;
    pos += length;
  }
  return true;
}

// A locale source's string ("fran<U00E7>ais"), from its opening quote, decoded; nothing
// for one that is not closed, names a character by anything but its code point, or does
// not make a name fit for the menu.
std::optional<std::string> read_string(std::string_view value, char escape) {
  if (value.empty() || value.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    // Whatever follows the closing quote is ignored. The length and control character checks run
    // on the decoded text, so a control character written as a code point is caught too.
    if (c == '"') {
      const std::string_view text = unicode::trim_white_space(out);
      if (!fit_for_label(text)) return std::nullopt;
      return std::string(text);
    }
    // The character after the escape is taken literally, so an escaped quote does not close the
    // string and an escaped "<" does not start a symbol. An escape with nothing after it fails.
    if (c == escape) {
      if (++i == value.size()) return std::nullopt;
      out += value[i];
    } else if (c == '<') {
      const std::size_t close = value.find('>', i);
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view symbol = value.substr(i + 1, close - i - 1);
      // "U" and four to eight hex digits. Eight digits just fill 32 bits, so `code` cannot
      // overflow below.
      if (symbol.size() < 5 || symbol.size() > 9 || symbol[0] != 'U') return std::nullopt;
      char32_t code = 0;
      for (char h : symbol.substr(1)) {
        const int v = digit(h) ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
        if (v < 0) return std::nullopt;
        code = code * 16 + static_cast<char32_t>(v);
      }
      // Zero, surrogates and values past U+10FFFF have no place in the name and would make
      // `append_utf8` write bytes that are not valid UTF-8 text for a label.
      if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
      append_utf8(out, code);
      i = close;
    } else {
      out += c;
    }
    // Stops a long string early. The bound is looser than the label's own, since white space
    // around the text is still to be trimmed.
    if (out.size() > 4 * kMaxLabelPartBytes) return std::nullopt;
  }
  return std::nullopt;
}

struct Names {
  std::string language;
  std::string country;
};

// The names locale `name` gives, following the copies its LC_ADDRESS part makes (a few: a
// longer chain, or a loop, is no locale data of the C library's).
Names names_of(std::string name, const LocaleData& data) {
  Names names;
  // Reads four locales at most, which also ends a loop of copies. Each name is checked before it
  // goes to `data.source`, including one taken from a copy line.
  for (int hop = 0; hop < 4 && is_locale_name(name) && data.source; ++hop) {
    const auto text = data.source(name);
    if (!text) break;
    const LocaleAddress address = read_locale_address(*text);
    // The first name found wins: a locale nearer the start of the chain is not overridden by the
    // one it copies, which only fills what is still empty.
    if (names.language.empty()) names.language = address.language_name;
    if (names.country.empty()) names.country = address.country_name;
    if ((!names.language.empty() && !names.country.empty()) || address.copy.empty()) break;
    name = address.copy;
  }
  return names;
}

}  // namespace

// Accepts two or three lower-case letters, then any number of parts, each a "_" or "-" followed by
// at least one ASCII letter or digit. "de_DE" and "sr_Latn_RS" pass; "de_", "DE" and "de__DE" do
// not.
bool is_dictionary_name(std::string_view name) noexcept {
  if (name.size() < 2 || name.size() > kMaxNameBytes) return false;
  std::size_t i = 0;
  while (i < name.size() && lower(name[i])) ++i;
  if (i < 2 || i > 3) return false;
  while (i < name.size()) {
    if (name[i] != '_' && name[i] != '-') return false;
    const std::size_t start = ++i;
    while (i < name.size() && alnum(name[i])) ++i;
    if (i == start) return false;
  }
  return true;
}

std::vector<std::string> locale_languages(const std::vector<std::string>& names) {
  std::vector<std::string> languages;
  for (const std::string& name : names) {
    std::string_view text(name);
    // Cuts the encoding and the modifier: "de_DE.UTF-8@euro" becomes "de_DE", and "C.UTF-8"
    // becomes "C", which the next line skips. Without either mark the whole name stays.
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX") continue;
    add_once(languages, text);
  }
  return languages;
}

std::optional<std::vector<std::string>> read_choice(std::string_view text) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not
  // an object and so reads as no choice.
  const auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto list = value.find("languages");
  if (list == value.end() || !list->is_array()) return std::nullopt;
  std::vector<std::string> languages;
  for (const auto& item : *list) {
    if (languages.size() >= kMaxLanguages) break;
    // One bad entry is skipped without losing the others; only a list with no usable name counts
    // as no choice.
    if (!item.is_string()) continue;
    const auto& name = item.get_ref<const std::string&>();
    if (is_dictionary_name(name)) add_once(languages, name);
  }
  if (languages.empty()) return std::nullopt;
  return languages;
}

std::string write_choice(const std::vector<std::string>& languages) {
  nlohmann::json list = nlohmann::json::array();
  std::vector<std::string> kept;
  for (const std::string& name : languages) {
    if (kept.size() >= kMaxLanguages) break;
    // The same rules as in `read_choice`, so what is written reads back unchanged. Names that pass
    // are plain ASCII, which also means dump() meets no invalid UTF-8 to throw on. An empty result
    // is still written, and reads back as no choice.
    if (is_dictionary_name(name) && !contains(kept, name)) {
      kept.push_back(name);
      list.push_back(name);
    }
  }
  return nlohmann::json{{"languages", list}}.dump();
}

std::vector<std::string> effective_languages(const std::optional<std::vector<std::string>>& chosen,
                                             const std::vector<std::string>& locale_names,
                                             const std::vector<std::string>& installed) {
  std::vector<std::string> languages;
  if (chosen) {
    for (const std::string& name : *chosen) {
      // Chosen dictionaries that are not installed drop out. If none is left, the locale's
      // languages below are used as though nothing had been chosen.
      if (contains(installed, name)) add_once(languages, name);
    }
    if (!languages.empty()) return languages;
  }
  const auto has_language = [&](std::string_view language) {
    return std::any_of(languages.begin(), languages.end(),
                       [&](const std::string& name) { return language_of(name) == language; });
  };
  for (const std::string& wanted : locale_languages(locale_names)) {
    // An exact match is added even when its language is already present, so a locale list of
    // "de_DE" and "de_AT" can give both. The substitutes below are used only for a language not
    // yet covered.
    if (contains(installed, wanted)) {
      add_once(languages, wanted);
      continue;
    }
    const std::string_view language = language_of(wanted);
    if (has_language(language)) continue;
    // With "pt_BR" and "pt_PT" installed, a wanted "pt_AO" gets "pt_PT" here, though "pt_BR" sorts
    // first.
    if (const std::string own = own_country(language); contains(installed, own)) {
      languages.push_back(own);
      continue;
    }
    std::vector<std::string> of_language;
    for (const std::string& name : installed) {
      if (language_of(name) == language) of_language.push_back(name);
    }
    // The smallest name is taken, so the result does not depend on the order in which dictionaries
    // were listed.
    if (!of_language.empty()) languages.push_back(*std::min_element(of_language.begin(), of_language.end()));
  }
  if (!languages.empty()) return languages;
  // Nothing matched the locale: US English if installed, else the first dictionary listed. The
  // result is empty only when nothing is installed.
  if (contains(installed, "en_US")) return {"en_US"};
  if (!installed.empty()) return {installed.front()};
  return {};
}

std::vector<std::string> toggled(const std::vector<std::string>& effective, std::string_view language,
                                 const std::vector<std::string>& installed) {
  std::vector<std::string> next;
  for (const std::string& name : effective) {
    // Starts from what is still installed, so a dictionary removed meanwhile disappears from the
    // choice at the next click.
    if (contains(installed, name)) add_once(next, name);
  }
  const auto found = std::find(next.begin(), next.end(), language);
  if (found != next.end()) {
    // The last remaining language stays, matching `can_change` in `menu_items`. Adding, in the
    // next branch, silently does nothing at the limit or for a name that is not installed.
    if (next.size() > 1) next.erase(found);
  } else if (contains(installed, language) && is_dictionary_name(language) && next.size() < kMaxLanguages) {
    next.emplace_back(language);
  }
  return next;
}

// Letters, digits, "_" and "@" only. An encoding suffix such as ".UTF-8" makes a name fail, so it
// must be cut off beforehand.
bool is_locale_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return alnum(c) || c == '_' || c == '@'; });
}

LocaleAddress read_locale_address(std::string_view source) {
  LocaleAddress address;
  // The C library's defaults, which the sources declare again in their first lines.
  char comment = '#';
  char escape = '\\';
  bool inside = false;
  std::string line;
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view piece = source.substr(pos, end - pos);
    pos = end + 1;
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    // A line that ends in the escape character goes on in the next one.
    if (!piece.empty() && piece.back() == escape && pos < source.size()) {
      // `line` gathers the pieces over several passes and is cleared only after a whole line has
      // been handled. On the source's last line there is nothing to join, so a final escape
      // character stays in the text.
      line.append(piece.substr(0, piece.size() - 1));
      continue;
    }
    line.append(piece);
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == comment) {
      line.clear();
      continue;
    }
    const std::size_t space = text.find_first_of(" \t");
    const std::string_view keyword = text.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : trim(text.substr(space));
    if (!inside) {
      // A new comment or escape character applies from the next line on. Until LC_ADDRESS begins,
      // every other keyword is ignored, so entries of other categories cannot be mistaken for
      // names.
      if (keyword == "comment_char" && value.size() == 1) comment = value.front();
      if (keyword == "escape_char" && value.size() == 1) escape = value.front();
      if (keyword == "LC_ADDRESS") inside = true;
    } else if (keyword == "END") {
      // The rest of the source is not read once the section closes.
      break;
    } else if (keyword == "copy") {
      const auto name = read_string(value, escape);
      if (name && is_locale_name(*name)) address.copy = *name;
    } else if (keyword == "lang_name" || keyword == "country_name") {
      if (auto name = read_string(value, escape)) {
        (keyword == "lang_name" ? address.language_name : address.country_name) = std::move(*name);
      }
    }
    // `text`, `keyword` and `value` are views into `line`, so it may be cleared only after their
    // last use.
    line.clear();
  }
  return address;
}

// Falls back to the plain dictionary name when no language name is found. Example: "sr_Latn_RS"
// has the territory "RS" and the rest "Latn", so locale "sr_RS" is asked, and the label is its
// language name followed by its country name and "Latn" in brackets.
std::string dictionary_label(std::string_view name, const LocaleData& data) {
  if (!is_dictionary_name(name)) return std::string(name);
  const std::vector<std::string_view> parts = parts_of(name);
  const std::string_view language = parts.front();
  std::string_view territory;
  std::vector<std::string_view> rest;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // The country comes first, or after the script ("sr_Latn_RS").
    if (territory.empty() && is_territory(parts[i]) && (i == 1 || (i == 2 && is_script(parts[1])))) {
      territory = parts[i];
    } else {
      rest.push_back(parts[i]);
    }
  }
  Names names;
  if (!territory.empty()) names = names_of(std::string(language) + "_" + std::string(territory), data);
  if (names.language.empty()) {
    // A language alone, or a country no locale has: the language's name from a locale of
    // that language, the language's own first.
    std::vector<std::string> candidates;
    if (data.names) {
      for (const std::string& locale : data.names()) {
        // The underscore test keeps "de" from matching a three-letter language that merely begins
        // with the same letters.
        if (locale == language || (locale.size() > language.size() && locale.compare(0, language.size(), language) == 0 &&
                                   locale[language.size()] == '_')) {
          candidates.push_back(locale);
        }
      }
    }
    const std::string own = own_country(language);
    std::stable_sort(candidates.begin(), candidates.end(), [&](const std::string& a, const std::string& b) {
      const auto rank = [&](const std::string& n) {
        // For "de" the order is "de", "de_DE", other countries, then names with an "@" modifier;
        // equal ranks go by name, so the result does not depend on the order `data.names` gives.
        return n == language ? 0 : n == own ? 1 : n.find('@') == std::string::npos ? 2 : 3;
      };
      return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    for (const std::string& locale : candidates) {
      names.language = names_of(locale, data).language;
      if (!names.language.empty()) break;
    }
    // The language name now comes from another locale, so a country name is not kept and the label
    // shows the territory's code.
    names.country.clear();
  }
  if (names.language.empty()) return std::string(name);
  std::vector<std::string> extras;
  if (!territory.empty()) extras.push_back(names.country.empty() ? std::string(territory) : names.country);
  for (std::string_view part : rest) extras.emplace_back(part);
  std::string label = names.language;
  if (!extras.empty()) {
    label += " (";
    for (std::size_t i = 0; i < extras.size(); ++i) label += (i ? ", " : "") + extras[i];
    label += ")";
  }
  return label;
}

std::vector<MenuItem> menu_items(const std::vector<std::string>& installed, const std::vector<std::string>& labels,
                                 const std::vector<std::string>& effective) {
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < installed.size(); ++i) {
    // Names of the wrong form and repeated ones are left out, so each language has one item at
    // most.
    if (!is_dictionary_name(installed[i]) ||
        std::any_of(items.begin(), items.end(), [&](const MenuItem& m) { return m.language == installed[i]; })) {
      continue;
    }
    MenuItem item;
    item.language = installed[i];
    // `labels` runs parallel to `installed`; where it is shorter or has an empty entry, the
    // dictionary's name stands in.
    item.label = i < labels.size() && !labels[i].empty() ? labels[i] : installed[i];
    item.ticked = contains(effective, installed[i]);
    items.push_back(std::move(item));
  }
  const auto ticked = std::count_if(items.begin(), items.end(), [](const MenuItem& m) { return m.ticked; });
  // Needs the final count, hence a second pass: with one item ticked that item is locked, with two
  // or more all can change. Unticked items can always change.
  for (MenuItem& item : items) item.can_change = !(item.ticked && ticked <= 1);
  // Sorted by the label's bytes, not by a language's alphabet; the dictionary name settles equal
  // labels so that the order is fixed.
  std::sort(items.begin(), items.end(), [](const MenuItem& a, const MenuItem& b) {
    return a.label != b.label ? a.label < b.label : a.language < b.language;
  });
  return items;
}

}  // namespace brindel::spelling
