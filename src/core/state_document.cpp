#include "core/state_document.hpp"

#include <nlohmann/json.hpp>

namespace brindel::state {
namespace {

using nlohmann::json;

// Entries are small records; deeper text is no entry of the shell's, and the writer (which
// recurses) never sees it.
constexpr int kMaxDepth = 16;

bool shallow(std::string_view text) noexcept {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// One JSON value, or nothing. The reader takes no exceptions, and no comments.
std::optional<json> read_value(std::string_view text) {
  if (!shallow(text)) return std::nullopt;
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<std::string> compact(const json& value) {
  try {
    // The reader accepted only valid UTF-8, so this never replaces anything; should it
    // meet something else, the entry is left out rather than the whole document lost.
    return value.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// "{\n" + one line per entry ("  \"name\": value,\n") + "}\n".
constexpr std::size_t kFrameBytes = 4;
constexpr std::size_t kLineBytes = 8;  // indent, quotes, ": ", comma and line end

}  // namespace

bool Document::valid_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

Document Document::parse(std::string_view text) {
  Document document;
  if (text.size() > kMaxFileBytes) return document;
  const auto value = read_value(text);
  if (!value || !value->is_object()) return document;
  for (const auto& [name, entry] : value->items()) {
    if (document.entries_.size() >= kMaxEntries) break;
    if (!valid_name(name)) continue;
    if (auto text_of = compact(entry)) document.entries_.emplace(name, std::move(*text_of));
  }
  return document;
}

std::optional<std::string> Document::entry(std::string_view name) const {
  const auto found = entries_.find(name);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

std::size_t Document::text_size_with(std::string_view name, std::size_t value_bytes) const {
  std::size_t size = kFrameBytes;
  for (const auto& [key, value] : entries_) {
    if (key == name) continue;
    size += kLineBytes + key.size() + value.size();
  }
  return size + kLineBytes + name.size() + value_bytes;
}

bool Document::set(std::string_view name, std::string_view text) {
  if (!valid_name(name)) return false;
  const auto value = read_value(text);
  if (!value) return false;
  auto compacted = compact(*value);
  if (!compacted) return false;
  const bool is_new = entries_.find(name) == entries_.end();
  if (is_new && entries_.size() >= kMaxEntries) return false;
  if (text_size_with(name, compacted->size()) > kMaxFileBytes) return false;
  entries_.insert_or_assign(std::string(name), std::move(*compacted));
  return true;
}

void Document::erase(std::string_view name) {
  const auto found = entries_.find(name);
  if (found != entries_.end()) entries_.erase(found);
}

std::string Document::text() const {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : entries_) {
    out += first ? "\n" : ",\n";
    first = false;
    // Names are plain ASCII without quotes or backslashes: nothing to escape.
    out += "  \"" + name + "\": " + value;
  }
  out += first ? "}\n" : "\n}\n";
  return out;
}

}  // namespace brindel::state
