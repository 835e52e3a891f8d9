/*
 * Finds the shell beside this program's own binary, readies the runtime folder, supervises the
 * shell and turns its last ending into this process's own.
 */
#include "platform/linux/start/launch.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/start/runtime_dir.hpp"
#include "platform/linux/start/supervisor.hpp"

namespace brindel::start {

std::optional<std::string> find_shell(const std::vector<std::string>& candidates) {
  // The link names the running binary itself, so neither argv[0] nor the working directory affects
  // where the shell is looked for.
  g_autofree gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  if (!self) return std::nullopt;
  g_autofree gchar* folder = g_path_get_dirname(self);
  for (const std::string& candidate : candidates) {
    g_autofree gchar* path = g_build_filename(folder, candidate.c_str(), nullptr);
    if (access(path, X_OK) == 0) return std::string(path);
  }
  return std::nullopt;
}

int launch(const std::vector<std::string>& shell_candidates, char* const argv[]) {
  const std::optional<std::string> shell = find_shell(shell_candidates);
  if (!shell) {
    std::fprintf(stderr, "Unable to start Brindel: the shell program is missing (%s beside this program)\n",
                 shell_candidates.empty() ? "" : shell_candidates.front().c_str());
    return 101;
  }
  RunEnd end;
  {
    // The shells inherit the runtime folder; it stays until the last of them has ended.
    const RuntimeDir runtime_dir = prepare_runtime_dir();
    end = supervise(*shell, argv);
  }
  // Kept outside the block because end_as never returns: inside it, RuntimeDir's destructor would
  // not run and a private folder would stay behind.
  if (end.signalled) end_as(end);
  return end.code;
}

}  // namespace brindel::start
