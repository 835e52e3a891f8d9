#pragma once
// The shell's own words in the user's language. The texts are written in English in the
// code, marked with `tr`, and looked up through the backend's translator (gettext's catalogs
// on Linux); without one, or without a translation, the English text stands. Words that the
// web pages or a peer read (title commands, the injected scripts, messages on standard error
// that scripts look for) are never marked.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brindel::i18n {

using Translator = const char* (*)(const char* text) noexcept;
using PluralTranslator = const char* (*)(const char* singular, const char* plural, unsigned long n) noexcept;

// Once at start, before any other thread runs and before any text is looked up.
void set_translator(Translator translator, PluralTranslator plural = nullptr) noexcept;

// The translation of `text`, which must live as long as the program (a literal). Any thread.
[[nodiscard]] const char* tr(const char* text) noexcept;

// The form of a text about `n` things that the user's language uses for that number
// (English: `singular` for 1, else `plural`). Both literals. Any thread.
[[nodiscard]] const char* trn(const char* singular, const char* plural, unsigned long n) noexcept;

// `pattern` with each "{name}" replaced by its value, so that a translation may put the
// values where its language wants them. A name without a value stays as it is.
[[nodiscard]] std::string fill(std::string_view pattern,
                               std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace brindel::i18n
