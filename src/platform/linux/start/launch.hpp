// The program the user starts: it readies the runtime folder, runs the shell under the
// supervisor, and ends as the shell's last run ended. It stays small (GLib only), since it
// lives as long as the shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brindel::start {

// The shell program: the first of `candidates`, each relative to the folder of this program,
// that can be run.
[[nodiscard]] std::optional<std::string> find_shell(const std::vector<std::string>& candidates);

// Returns the exit status for main; a shell that ended by a signal ends this process by it.
[[nodiscard]] int launch(const std::vector<std::string>& shell_candidates, char* const argv[]);

}  // namespace brindel::start
