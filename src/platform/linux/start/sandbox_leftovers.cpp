/*
 * Deletes the info folders under .flatpak in the runtime folder that carry this process's pid. The
 * names are gathered first; then each folder is opened without following a link and checked
 * through that descriptor. For Finished, the process its info describes must have ended; for both
 * kinds, the info must be the only entry. A folder that fails a check is skipped and the loop goes
 * on with the next.
 */
#include "platform/linux/start/sandbox_leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "core/guard.hpp"

namespace brindel::gtk {
namespace {

constexpr const char* kInfo = "bwrapinfo.json";

// Owns one descriptor and closes it at scope end; the -1 of a failed open is held but not closed.
// Not copyable, since two owners would close the same number twice.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// "webkit-<pid>-<n>" for this process's pid.
bool ours(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  const std::string_view n = name.substr(prefix.size());
  return !n.empty() && n.find_first_not_of("0123456789") == std::string_view::npos;
}

// The "child-pid" bubblewrap wrote into the info, or 0 while it has not (or it cannot be read).
pid_t described_process(int folder) {
  Fd info(openat(folder, kInfo, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (info.fd < 0) return 0;
  char buffer[4096];
  const ssize_t got = read(info.fd, buffer, sizeof buffer);
  if (got <= 0) return 0;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  constexpr std::string_view key = "\"child-pid\"";
  auto at = text.find(key);
  if (at == std::string_view::npos) return 0;
  // From `"child-pid": 4242,` this skips the colon and space to the 4; from_chars then stops at
  // the comma and gives 4242.
  at = text.find_first_not_of(" \t\r\n:", at + key.size());
  if (at == std::string_view::npos) return 0;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), pid);
  (void)end;
  return error == std::errc() && pid > 0 ? pid : 0;
}

// A process that exited but is not reaped yet (its parent, bubblewrap's monitor, is about
// to) has ended too.
bool still_runs(pid_t pid) {
  // Signal 0 tests for existence without sending anything; EPERM means the process exists but may
  // not be signalled.
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  Fd stat_file(open(stat_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (stat_file.fd < 0) return true;
  char buffer[512];
  const ssize_t got = read(stat_file.fd, buffer, sizeof buffer);
  if (got <= 0) return true;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  // "pid (name) state ...": the name may hold spaces and parentheses, so from the last ")".
  const auto close = text.rfind(')');
  // In "4242 (a) b) S 1" the last ")" is followed by a space, then the state S. Text cut off
  // before the state counts as running, so the folder stays.
  if (close == std::string_view::npos || close + 2 >= text.size()) return true;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

// A folder holding anything besides the info is not the engine's alone.
bool only_info(int folder) {
  // closedir also closes the stream's descriptor, so it gets a duplicate and the caller's stays
  // open.
  DIR* listing = fdopendir(dup(folder));
  if (!listing) return false;
  bool only = true;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && name != kInfo) only = false;
  }
  closedir(listing);
  return only;
}

}  // namespace

void remove_sandbox_leftovers(Leftovers which) noexcept {
  guarded([&] {
    g_autofree gchar* root = g_build_filename(g_get_user_runtime_dir(), ".flatpak", nullptr);
    Fd parent(open(root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (parent.fd < 0) return;
    // The closing dash keeps pid 42 from matching "webkit-421-0".
    const std::string prefix = "webkit-" + std::to_string(getpid()) + "-";
    DIR* listing = fdopendir(dup(parent.fd));
    if (!listing) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
      if (ours(entry->d_name, prefix)) names.emplace_back(entry->d_name);
    }
    closedir(listing);
    for (const std::string& name : names) {
      Fd folder(openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (folder.fd < 0) continue;
      if (which == Leftovers::Finished) {
        const pid_t pid = described_process(folder.fd);
        if (pid == 0 || still_runs(pid)) continue;
      }
      if (!only_info(folder.fd)) continue;
      // The info goes first because AT_REMOVEDIR takes only an empty folder.
      unlinkat(folder.fd, kInfo, 0);
      unlinkat(parent.fd, name.c_str(), AT_REMOVEDIR);
    }
  });
}

}  // namespace brindel::gtk
