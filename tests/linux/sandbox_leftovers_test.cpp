// What the shell removes of the engine's sandbox folders: only its own, only once their
// process ended (or the shell quits), and never a folder that holds more than the engine put
// there or one reached through a symbolic link.
#include <gtest/gtest.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/start/sandbox_leftovers.hpp"

namespace {

namespace fs = std::filesystem;
using brindel::gtk::Leftovers;
using brindel::gtk::remove_sandbox_leftovers;

// Set before GLib first reads it: see main.
std::string g_runtime;

// Reaped before returning, so the pid no longer stands for this child.
pid_t ended_process() {
  const pid_t pid = fork();
  // _exit skips exit handlers and the stdio buffers copied from the parent, so the child neither
  // cleans up nor prints on the test's behalf.
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// Exited, not yet reaped: the caller reaps it.
pid_t unreaped_process() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the child a zombie. Its pid still exists, so kill with
  // signal 0 would succeed although the process has ended.
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  return pid;
}

std::string info_of(pid_t pid) {
  return "{\n    \"child-pid\": " + std::to_string(pid) + ",\n    \"pid-namespace\": 4026532177\n}\n";
}

// One row of the table: how to build the folder, and whether it must be gone after each kind of
// removal.
struct Folder {
  std::string name;
  std::string info;  // bwrapinfo.json; empty: not written yet
  bool extra_file = false;
  bool through_link = false;  // the name is a symbolic link to a folder elsewhere
  bool gone_after_finished;
  bool gone_after_all;
};

void make(const fs::path& root, const Folder& f) {
  fs::path folder = root / f.name;
  if (f.through_link) {
    // The real folder lies outside .flatpak, so a removal that followed the link would show as
    // damage there.
    folder = fs::path(g_runtime) / ("elsewhere-" + f.name);
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, root / f.name);
  } else {
    fs::create_directories(folder);
  }
  // An empty info still creates the file, so that row meets an empty bwrapinfo.json rather than
  // none.
  std::ofstream(folder / "bwrapinfo.json") << f.info;
  if (f.extra_file) std::ofstream(folder / "notes") << "mine";
}

TEST(SandboxLeftovers, OnlyThisProcesssFoldersOfEndedProcessesGo) {
  const std::string me = std::to_string(getpid());
  const pid_t ended = ended_process();
  const pid_t unreaped = unreaped_process();
  // Rows -2 and -3 go only with All: one names this running process, the other names no process
  // yet. The last four fail on the name alone, by another process's id, trailing letters, no
  // number or another prefix.
  const std::vector<Folder> folders = {
      {"webkit-" + me + "-1", info_of(ended), false, false, true, true},
      {"webkit-" + me + "-2", info_of(getpid()), false, false, false, true},
      {"webkit-" + me + "-8", info_of(unreaped), false, false, true, true},
      {"webkit-" + me + "-3", "", false, false, false, true},
      {"webkit-" + me + "-4", info_of(ended), true, false, false, false},
      {"webkit-" + me + "-5", info_of(ended), false, true, false, false},
      {"webkit-" + std::to_string(ended) + "-1", info_of(ended), false, false, false, false},
      {"webkit-" + me + "-6x", info_of(ended), false, false, false, false},
      {"webkit-" + me + "-", info_of(ended), false, false, false, false},
      {"flatpak-" + me + "-7", info_of(ended), false, false, false, false},
  };
  const fs::path root = fs::path(g_runtime) / ".flatpak";
  for (const Leftovers which : {Leftovers::Finished, Leftovers::All}) {
    // Each pass starts from a fresh tree, since the one before has deleted part of it. The path
    // stays the same, so XDG_RUNTIME_DIR remains right.
    fs::remove_all(g_runtime);
    fs::create_directories(root);
    for (const auto& f : folders) make(root, f);
    remove_sandbox_leftovers(which);
    for (const auto& f : folders) {
      const bool gone = which == Leftovers::Finished ? f.gone_after_finished : f.gone_after_all;
      // symlink_status looks at the link itself, so a link left behind with its target removed is
      // not taken for gone.
      EXPECT_EQ(!fs::exists(fs::symlink_status(root / f.name)), gone)
          << f.name << (which == Leftovers::All ? " (all)" : " (finished)");
      // What stays is left whole.
      if (!gone) {
        EXPECT_TRUE(fs::exists(root / f.name / "bwrapinfo.json")) << f.name;
      }
      if (f.through_link) {
        EXPECT_TRUE(fs::exists(fs::path(g_runtime) / ("elsewhere-" + f.name) / "bwrapinfo.json")) << f.name;
      }
      if (f.extra_file) {
        EXPECT_TRUE(fs::exists(root / f.name / "notes")) << f.name;
      }
    }
  }
  // Reaped only after both passes, because row -8 needs the zombie in each of them.
  int status = 0;
  waitpid(unreaped, &status, 0);
}

TEST(SandboxLeftovers, NoFolderAtAllIsNothingToDo) {
  fs::remove_all(g_runtime);
  fs::create_directories(g_runtime);
  remove_sandbox_leftovers(Leftovers::All);
  // The removal must not create the folder it looks for.
  EXPECT_FALSE(fs::exists(fs::path(g_runtime) / ".flatpak"));
}

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/sandbox-leftovers-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_runtime = dir;
  // GLib remembers the runtime folder from its first lookup, so this has to come before any test
  // runs.
  setenv("XDG_RUNTIME_DIR", dir, 1);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  fs::remove_all(dir);
  return status;
}
