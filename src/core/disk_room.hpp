#pragma once
// Whether the disk that holds the website data has room for it. The engine's stores (the
// cookies in SQLite, local storage, IndexedDB) fail their writes on a full disk and say so
// only on standard error: a login the server renewed is then lost at the next start, with
// nobody told. The user is told once when the room runs out, and again only after there was
// room in between, so a disk that hovers at the edge does not keep raising notices.
#include <cstdint>

namespace brindel::storage {

class DiskRoom {
 public:
  // Below this the next write may fail: SQLite's write-ahead log, which the stores write
  // through, grows to about 4 MB (1,000 pages) before it is folded back into the database.
  static constexpr std::uint64_t kFull = 4ULL * 1024 * 1024;
  // Above this the disk has room again.
  static constexpr std::uint64_t kRoomAgain = 2 * kFull;

  // With `available` bytes free for the user: true when the user is to be told now.
  [[nodiscard]] bool tell(std::uint64_t available) noexcept;

 private:
  bool told_ = false;
};

}  // namespace brindel::storage
