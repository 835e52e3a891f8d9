#include "core/download_journal.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/downloads.hpp"
#include "core/i18n.hpp"

namespace brindel::downloads {
namespace {

using nlohmann::json;

// The names a notice lists before it says how many more there are.
constexpr std::size_t kNamesListed = 3;

bool contains_lower(std::string_view text, std::string_view lower) {
  for (std::size_t i = 0; i + lower.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < lower.size() && same; ++j) {
      char c = text[i + j];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == lower[j];
    }
    if (same) return true;
  }
  return false;
}

bool local_file_uri(std::string_view uri) {
  constexpr std::string_view prefix = "file:///";
  if (uri.size() > kMaxUriBytes || uri.substr(0, prefix.size()) != prefix || uri.back() == '/') return false;
  // Printable ASCII only: the engine percent-encodes everything else, and a query or a
  // fragment is part of no file's name.
  for (char c : uri) {
    if (c <= ' ' || c > '~' || c == '?' || c == '#') return false;
  }
  // An encoded dot, slash or NUL is in no URI the engine made of a file's path.
  if (contains_lower(uri, "%2e") || contains_lower(uri, "%2f") || contains_lower(uri, "%00")) return false;
  // No "." or ".." segment, no empty one: the path is the one the shell chose.
  std::string_view path = uri.substr(prefix.size());
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

std::optional<std::uint64_t> number(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

}  // namespace

std::vector<Placed> read_journal(std::string_view text) {
  std::vector<Placed> placed;
  const json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded() || !value.is_array() || value.size() > kMaxPlaced) return placed;
  for (const json& item : value) {
    if (!item.is_object()) continue;
    const auto file = item.find("file");
    if (file == item.end() || !file->is_string()) continue;
    const auto uri = file->get<std::string>();
    const auto device = number(item, "device");
    const auto inode = number(item, "inode");
    if (!local_file_uri(uri) || !device || !inode) continue;
    placed.push_back({uri, *device, *inode});
  }
  return placed;
}

std::string write_journal(const std::vector<Placed>& placed) {
  json value = json::array();
  for (const Placed& one : placed) {
    value.push_back({{"file", one.file_uri}, {"device", one.device}, {"inode", one.inode}});
  }
  return value.dump();
}

Leftover judge(const Placed& placed, const Found& found) noexcept {
  // Only the empty file the engine made for this very download, with the engine's partial
  // beside it; a finished download has renamed its partial over the name.
  if (!found.partial || !found.destination) return Leftover::Forget;
  const FileFacts& file = *found.destination;
  if (file.size != 0 || file.device != placed.device || file.inode != placed.inode) return Leftover::Forget;
  return Leftover::Interrupted;
}

std::string partial_of(std::string_view destination) {
  return std::string(destination) + std::string(kEngineTemporarySuffix);
}

Notice interrupted_notice(const std::vector<std::string>& names) {
  if (names.size() <= 1) {
    return {i18n::fill(i18n::tr("Download interrupted: {file}"),
                       {{"file", names.empty() ? std::string_view(kFallbackName) : std::string_view(names.front())}}),
            i18n::tr("Brindel was closed before the download had finished. Download it again from the chat.")};
  }
  std::string listed;
  const std::size_t shown = std::min(names.size(), kNamesListed);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) listed += i + 1 == shown && names.size() == shown ? i18n::tr(" and ") : ", ";
    listed += names[i];
  }
  if (names.size() > shown) {
    const unsigned long more = names.size() - shown;
    listed += i18n::fill(i18n::trn(" and {n} more", " and {n} more", more), {{"n", std::to_string(more)}});
  }
  const std::string count = std::to_string(names.size());
  return {i18n::fill(i18n::trn("{n} download was interrupted", "{n} downloads were interrupted", names.size()),
                     {{"n", count}}),
          i18n::fill(i18n::tr("Brindel was closed before they had finished: {files}. Download them again from the chat."),
                     {{"files", listed}})};
}

}  // namespace brindel::downloads
