#include "platform/linux/start/runtime_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace brindel::start {
namespace {

// A value in a D-Bus address: bytes outside the plain set are written %XX.
std::string dbus_address_value(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (g_ascii_isalnum(c) || c == '-' || c == '_' || c == '/' || c == '.' || c == '*') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

// The sockets the old folder offered, reached by paths that do not depend on it.
void keep_sockets_of(const std::string& old_dir) {
  // libwayland takes an absolute WAYLAND_DISPLAY as the socket's path.
  if (const char* display = g_getenv("WAYLAND_DISPLAY"); display && *display && *display != '/') {
    g_autofree gchar* path = g_build_filename(old_dir.c_str(), display, nullptr);
    g_setenv("WAYLAND_DISPLAY", path, TRUE);
  }
  // GIO looks for the session bus at $XDG_RUNTIME_DIR/bus when no address is given.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
    g_autofree gchar* bus = g_build_filename(old_dir.c_str(), "bus", nullptr);
    if (g_file_test(bus, G_FILE_TEST_EXISTS)) {
      g_setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dbus_address_value(bus)).c_str(), TRUE);
    }
  }
  // The sound server: the engine also hands this path to the sandboxed page.
  if (!g_getenv("PULSE_SERVER")) {
    g_autofree gchar* pulse = g_build_filename(old_dir.c_str(), "pulse", "native", nullptr);
    if (g_file_test(pulse, G_FILE_TEST_EXISTS)) {
      g_autofree gchar* server = g_strconcat("unix:", pulse, nullptr);
      g_setenv("PULSE_SERVER", server, TRUE);
    }
  }
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) noexcept {
  ::remove(path);
  return 0;  // go on: remove what can be removed
}

void remove_tree(const std::string& dir) noexcept {
  // Depth first, never following a link out of the folder.
  nftw(dir.c_str(), &remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

constexpr const char* kPrivateParent = "/tmp";
constexpr std::string_view kPrivatePrefix = "brindel-runtime-";
constexpr std::size_t kPrivateNameLength = kPrivatePrefix.size() + 6;  // mkdtemp's XXXXXX
// Made in each private folder: only a folder holding it is ever swept away.
constexpr const char* kPrivateMark = ".brindel-runtime";
// A folder younger than this may be one another shell has made but not yet locked.
constexpr time_t kSweepAfterSeconds = 10;

}  // namespace

void sweep_abandoned_runtime_dirs(const std::string& parent_dir, time_t now) noexcept {
  DIR* parent = opendir(parent_dir.c_str());
  if (!parent) return;
  while (const dirent* entry = readdir(parent)) {
    const std::string_view name = entry->d_name;
    if (name.size() != kPrivateNameLength || name.substr(0, kPrivatePrefix.size()) != kPrivatePrefix) continue;
    struct stat st {};
    if (fstatat(dirfd(parent), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != getuid() || (st.st_mode & 07777) != 0700 || now - st.st_ctime < kSweepAfterSeconds) {
      continue;
    }
    const int fd = openat(dirfd(parent), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat mark {};
    if (fstatat(fd, kPrivateMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      remove_tree(parent_dir + "/" + entry->d_name);
    }
    close(fd);
  }
  closedir(parent);
}

bool holds_engine_sockets(std::string_view dir) noexcept {
  return !dir.empty() && dir.front() == '/' && dir.size() + 1 + kEngineSocketName.size() < kSocketPathBytes;
}

RuntimeDirAction choose_runtime_dir(const RuntimeDirProbe& probe) noexcept {
  if (probe.xdg_runtime_dir && holds_engine_sockets(*probe.xdg_runtime_dir)) return RuntimeDirAction::Keep;
  if (probe.user_run_dir && holds_engine_sockets(*probe.user_run_dir)) return RuntimeDirAction::UseUserRunDir;
  return RuntimeDirAction::MakePrivate;
}

RuntimeDirProbe probe_runtime_dir() {
  RuntimeDirProbe probe;
  if (const char* dir = g_getenv("XDG_RUNTIME_DIR"); dir && *dir) probe.xdg_runtime_dir = dir;
  // The folder logind makes for each user: used only when it is as the XDG rules require.
  const std::string run = "/run/user/" + std::to_string(getuid());
  struct stat st {};
  if (lstat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & 07777) == 0700 && access(run.c_str(), W_OK | X_OK) == 0) {
    probe.user_run_dir = run;
  }
  return probe;
}

RuntimeDir::RuntimeDir(RuntimeDir&& other) noexcept
    : private_dir_(std::exchange(other.private_dir_, {})),
      owner_(std::exchange(other.owner_, 0)),
      lock_(std::exchange(other.lock_, -1)) {}

RuntimeDir& RuntimeDir::operator=(RuntimeDir&& other) noexcept {
  if (this != &other) {
    remove();
    private_dir_ = std::exchange(other.private_dir_, {});
    owner_ = std::exchange(other.owner_, 0);
    lock_ = std::exchange(other.lock_, -1);
  }
  return *this;
}

RuntimeDir::~RuntimeDir() { remove(); }

void RuntimeDir::remove() noexcept {
  if (owner_ == getpid() && !private_dir_.empty()) remove_tree(private_dir_);
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
  private_dir_.clear();
}

RuntimeDir prepare_runtime_dir() {
  RuntimeDir result;
  const RuntimeDirProbe probe = probe_runtime_dir();
  std::string dir;
  switch (choose_runtime_dir(probe)) {
    case RuntimeDirAction::Keep:
      return result;
    case RuntimeDirAction::UseUserRunDir:
      dir = *probe.user_run_dir;
      break;
    case RuntimeDirAction::MakePrivate: {
      sweep_abandoned_runtime_dirs(kPrivateParent, time(nullptr));
      std::string name = std::string(kPrivateParent) + "/" + std::string(kPrivatePrefix) + "XXXXXX";
      if (!g_mkdtemp_full(name.data(), 0700)) {
        const int error = errno;
        std::fprintf(stderr, "Brindel: no folder for the web engine's sockets in %s: %s\n", kPrivateParent,
                     std::strerror(error));
        return result;
      }
      result.private_dir_ = name;
      result.owner_ = getpid();
      result.lock_ = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (result.lock_ >= 0) {
        flock(result.lock_, LOCK_EX | LOCK_NB);
        const int mark = openat(result.lock_, kPrivateMark, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (mark >= 0) close(mark);
      }
      dir = name;
      break;
    }
  }
  if (probe.xdg_runtime_dir) keep_sockets_of(*probe.xdg_runtime_dir);
  g_setenv("XDG_RUNTIME_DIR", dir.c_str(), TRUE);
  return result;
}

bool is_private_runtime_dir(std::string_view dir) noexcept {
  const std::string_view parent = kPrivateParent;
  if (dir.size() != parent.size() + 1 + kPrivateNameLength || dir.substr(0, parent.size()) != parent ||
      dir[parent.size()] != '/') {
    return false;
  }
  return dir.substr(parent.size() + 1, kPrivatePrefix.size()) == kPrivatePrefix;
}

GStrv environment_for_children() {
  GStrv env = g_get_environ();
  // The display, the bus and the sound server are named by variables of their own then.
  const gchar* dir = g_environ_getenv(env, "XDG_RUNTIME_DIR");
  if (dir && is_private_runtime_dir(dir)) return g_environ_unsetenv(env, "XDG_RUNTIME_DIR");
  return env;
}

}  // namespace brindel::start
