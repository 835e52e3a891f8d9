#pragma once
// The downloads under way, as the shell placed them, kept in the state file so that a
// download the end of the session cut off (logging out, Ctrl+C in a terminal) never stays
// behind as a finished-looking file. While it runs, the engine reserves the download's
// name with an empty file and writes beside it, to "<name>.wkdownload", which it renames
// over the name at the end. A session that ends first leaves both. At the next start the
// shell removes both of a download it placed itself, and says once that it was
// interrupted. The engine cannot go on from the partial file, and a file the user never
// sees (under the engine's own suffix) would only take room; without the empty name beside
// it, the next download of the same file gets its own name back. Pure: the backend looks
// at the files and removes them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::downloads {

// One download under way: its destination (a file: URI, as the engine names it) and the
// identity of the empty file the engine made there, so that nothing else of that name is
// ever taken for it.
struct Placed {
  std::string file_uri;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const Placed&, const Placed&) = default;
};

// The name of its entry in the state file.
inline constexpr std::string_view kJournalEntry = "downloads";
// A journal keeps at most this many; a longer one is no journal of the shell's.
inline constexpr std::size_t kMaxPlaced = 64;
inline constexpr std::size_t kMaxUriBytes = 4096;

// Every entry is checked on its own: one that is not an object with a "file:///" URI (no
// host, no query or fragment) and both numbers is left out.
[[nodiscard]] std::vector<Placed> read_journal(std::string_view json);
[[nodiscard]] std::string write_journal(const std::vector<Placed>& placed);

// A regular file as the backend found it (never through a symbolic link).
struct FileFacts {
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// What is at a journal's entry when the shell starts.
struct Found {
  // The destination, when it is a regular file.
  std::optional<FileFacts> destination;
  // "<destination>.wkdownload" is a regular file.
  bool partial = false;
};

enum class Leftover {
  // The download ended (or its files are gone, or are someone else's): forget it.
  Forget,
  // Cut off: remove the empty name and the partial file, and tell the user.
  Interrupted,
};

[[nodiscard]] Leftover judge(const Placed& placed, const Found& found) noexcept;

// The engine's partial file beside `destination` (a path or a URI).
[[nodiscard]] std::string partial_of(std::string_view destination);

struct Notice {
  std::string summary;
  std::string body;
};

// The one notice for the downloads of the last session that were cut off, by their file
// names (at least one).
[[nodiscard]] Notice interrupted_notice(const std::vector<std::string>& names);

}  // namespace brindel::downloads
