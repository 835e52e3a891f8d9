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

// Once at start, before any other thread runs and before any text is looked up.
void set_translator(Translator translator) noexcept;

// The translation of `text`, which must live as long as the program (a literal). Any thread.
[[nodiscard]] const char* tr(const char* text) noexcept;

// `pattern` with each "{name}" replaced by its value, so that a translation may put the
// values where its language wants them. A name without a value stays as it is.
[[nodiscard]] std::string fill(std::string_view pattern,
                               std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace brindel::i18n
