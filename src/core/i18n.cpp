/*
 * Looks up the shell's texts through two process-wide function pointers and fills in their
 * placeholders. Each lookup loads its pointer once and falls back to the English text, so it also
 * works before set_translator has run. Callers translate a pattern first and then pass it to fill.
 */
#include "core/i18n.hpp"

#include <atomic>

namespace brindel::i18n {
namespace {

std::atomic<Translator> translator{nullptr};
std::atomic<PluralTranslator> plural_translator{nullptr};

}  // namespace

void set_translator(Translator next, PluralTranslator plural) noexcept {
  translator.store(next);
  plural_translator.store(plural);
}

const char* trn(const char* singular, const char* plural, unsigned long n) noexcept {
  const PluralTranslator current = plural_translator.load();
  // The English rule is only the fallback: the translator gets n itself and picks its own form.
  const char* english = n == 1 ? singular : plural;
  if (!current || !singular || !plural) return english;
  const char* translated = current(singular, plural, n);
  return translated ? translated : english;
}

const char* tr(const char* text) noexcept {
  const Translator current = translator.load();
  if (!current || !text) return text;
  const char* translated = current(text);
  return translated ? translated : text;
}

std::string fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(pattern.size());
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const std::size_t open = pattern.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = pattern.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out.append(pattern.substr(pos, open - pos));
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    bool replaced = false;
    for (const auto& [key, value] : values) {
      if (key == name) {
        // A value is not scanned again, so one that itself holds "{n}" stays as text.
        out.append(value);
        replaced = true;
        break;
      }
    }
    if (!replaced) out.append(pattern.substr(open, close - open + 1));
    pos = close + 1;
  }
  // Takes what follows the last closed placeholder, with a "{" that never closes: "50 {n" comes
  // out unchanged.
  out.append(pattern.substr(pos));
  return out;
}

}  // namespace brindel::i18n
