#pragma once
// The shell's state file: one small JSON object whose members are the entries of the
// features that keep something from one run to the next (the window's place, the zoom,
// the downloads under way). An entry belongs to its feature, which reads and writes it
// with its own rules: the document only keeps entries apart. It keeps every entry it read,
// those of features it does not know included (a newer version's), so that writing one
// never drops another. Pure: the backend reads and writes the file.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brindel::state {

// The file is read only up to this size; a larger one is no state of the shell's.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;
// Entry names: lower-case ASCII letters, digits, '-', '_' and '.', at most this long.
inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::size_t kMaxEntries = 64;

class Document {
 public:
  Document() = default;

  // Never fails. Text that is not one JSON object of at most kMaxFileBytes bytes gives an
  // empty document; of an object, members with a name no feature could have are left out.
  [[nodiscard]] static Document parse(std::string_view text);

  // The entry's JSON text (compact), or nothing.
  [[nodiscard]] std::optional<std::string> entry(std::string_view name) const;

  // Sets entry `name` to `json`, one JSON value. False, and the document unchanged, for a
  // name no feature could have, for text that is not one JSON value, or when the document
  // would grow past kMaxFileBytes or kMaxEntries.
  bool set(std::string_view name, std::string_view json);
  void erase(std::string_view name);

  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

  // The file's text: a JSON object, one entry per line, in name order.
  [[nodiscard]] std::string text() const;

 private:
  static bool valid_name(std::string_view name) noexcept;
  [[nodiscard]] std::size_t text_size_with(std::string_view name, std::size_t value_bytes) const;

  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace brindel::state
