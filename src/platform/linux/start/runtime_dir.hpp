// Where the engine makes its sockets: the user's runtime folder when it can hold them,
// otherwise a short folder of the shell's own.
//
// The engine gives a sandboxed page its buses through D-Bus proxies listening on sockets in
// g_get_user_runtime_dir()/webkitgtk. Without XDG_RUNTIME_DIR (ssh sessions, minimal window
// managers, containers) GLib answers with the cache folder, under the home; and a socket
// address holds at most 107 bytes. Past that the proxy cannot listen, the page's process
// cannot start, and the engine ends the whole process. The same folder collects a
// .flatpak/webkit-* folder per page process that nothing removes.
//
// Decided once, before GTK and GLib read the variable (GLib keeps its first answer), while no
// other thread reads the environment.
#pragma once

#include <glib.h>
#include <sys/types.h>
#include <sys/un.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace brindel::start {

// The longest name the engine gives a socket under the runtime folder.
inline constexpr std::string_view kEngineSocketName = "webkitgtk/a11y-proxy-XXXXXX";
// A Unix socket address holds this many bytes of path, its terminating NUL included.
inline constexpr std::size_t kSocketPathBytes = sizeof(sockaddr_un::sun_path);

struct RuntimeDirProbe {
  std::optional<std::string> xdg_runtime_dir;  // the variable, when set and not empty
  std::optional<std::string> user_run_dir;     // /run/user/<uid>, when it is this user's 0700 folder
};

enum class RuntimeDirAction {
  Keep,          // the user's runtime folder holds the engine's sockets
  UseUserRunDir, // the variable is unset or unusable, but the login's runtime folder exists
  MakePrivate,   // neither: a folder of the shell's own, removed when the shell ends
};

// Whether the engine's sockets fit under `dir`.
[[nodiscard]] bool holds_engine_sockets(std::string_view dir) noexcept;

[[nodiscard]] RuntimeDirAction choose_runtime_dir(const RuntimeDirProbe& probe) noexcept;

// Looks at XDG_RUNTIME_DIR and /run/user/<uid>.
[[nodiscard]] RuntimeDirProbe probe_runtime_dir();

// The runtime folder this process and the programs it starts use. Owns the private folder, if
// one was made: the process that made it removes it when this goes.
class RuntimeDir {
 public:
  RuntimeDir() = default;
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;
  RuntimeDir(RuntimeDir&& other) noexcept;
  RuntimeDir& operator=(RuntimeDir&& other) noexcept;
  ~RuntimeDir();

  // Empty unless a private folder was made.
  [[nodiscard]] const std::string& private_dir() const noexcept { return private_dir_; }

 private:
  friend RuntimeDir prepare_runtime_dir();
  void remove() noexcept;

  std::string private_dir_;
  pid_t owner_ = 0;
  int lock_ = -1;  // held while the folder is in use: a folder nobody holds is left over
};

// Decides and sets XDG_RUNTIME_DIR for this process and the programs it starts; when it
// replaces a folder that was set, the display, the session bus and the sound server found
// there stay reachable through variables of their own. Call once, before GTK.
[[nodiscard]] RuntimeDir prepare_runtime_dir();

// Removes the folders under `parent_dir` that prepare_runtime_dir made for shells that were
// killed before they could: their lock is free. Folders changed less than a few seconds before
// `now` are left, as they may be another shell's that it has not locked yet.
void sweep_abandoned_runtime_dirs(const std::string& parent_dir, time_t now) noexcept;

// Whether `dir` is a folder prepare_runtime_dir makes.
[[nodiscard]] bool is_private_runtime_dir(std::string_view dir) noexcept;

// The environment for programs the shell starts for the user (the URL opener, and the
// browser it starts, which may outlive the shell): never the shell's private runtime
// folder, which goes when the shell ends. Free with g_strfreev.
[[nodiscard]] GStrv environment_for_children();

}  // namespace brindel::start
