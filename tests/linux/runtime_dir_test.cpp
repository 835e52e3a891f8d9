/*
 * Checks that the process ends up with a runtime folder short enough for the engine's Unix
 * sockets, and that folders made for this purpose are recognised and cleaned up. The first three
 * tests pass plain values to the decision functions; those on the fixture create real folders
 * below a fresh base in /tmp. The RuntimeDir object has to outlive the use of its folder, because
 * a private folder is expected to be gone once the object is destroyed.
 */
#include "platform/linux/start/runtime_dir.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace brindel::start {
namespace {

// An absolute path of exactly n bytes, for n of 2 or more. A slash at every twentieth byte keeps
// each component to 19 letters, far below the limit for one file name.
std::string of_length(std::size_t n) {
  std::string dir = "/";
  while (dir.size() < n) dir += dir.size() % 20 == 0 ? '/' : 'd';
  // For n = 41 the loop ends on the slash at index 40; turning it into a letter keeps the length
  // without leaving a trailing slash.
  if (dir.back() == '/') dir.back() = 'd';
  return dir;
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

TEST(RuntimeDirTest, TheEnginesLongestSocketMustFitInAnAddress) {
  // The engine's socket path is the folder, a slash and its name; an address holds 107 bytes.
  const std::size_t longest_fitting = sizeof(sockaddr_un{}.sun_path) - 1 - 1 - kEngineSocketName.size();
  // Both sides of the limit: with a sun_path of 108 bytes, this folder, the slash and the name
  // fill 107 and leave one for the terminating null. One byte more no longer fits.
  EXPECT_TRUE(holds_engine_sockets(of_length(longest_fitting)));
  EXPECT_FALSE(holds_engine_sockets(of_length(longest_fitting + 1)));
  EXPECT_TRUE(holds_engine_sockets("/run/user/1000"));
  // Length is not the only condition: an empty or relative folder is refused however short it is.
  EXPECT_FALSE(holds_engine_sockets(""));
  EXPECT_FALSE(holds_engine_sockets("relative/dir"));
}

TEST(RuntimeDirTest, ChoosesAFolderThatHoldsTheSockets) {
  const std::string short_dir = "/run/user/1000";
  const std::string long_dir = of_length(120);
  struct Case {
    const char* name;
    RuntimeDirProbe probe;
    RuntimeDirAction expected;
  };
  // The probe's first value is the folder the variable names, the second the login's folder;
  // nullopt means there is none. The long folder has 120 bytes, too many for an address even
  // before a socket name is added.
  const Case cases[] = {
      {"the session's folder", {short_dir, short_dir}, RuntimeDirAction::Keep},
      {"a folder of the user's choice", {"/tmp/mine", std::nullopt}, RuntimeDirAction::Keep},
      {"no variable, the login's folder exists", {std::nullopt, short_dir}, RuntimeDirAction::UseUserRunDir},
      {"no variable and no login folder (ssh, containers)", {}, RuntimeDirAction::MakePrivate},
      {"a folder too long for a socket", {long_dir, std::nullopt}, RuntimeDirAction::MakePrivate},
      {"a folder too long, the login's folder exists", {long_dir, short_dir}, RuntimeDirAction::UseUserRunDir},
      {"a relative folder", {"run", std::nullopt}, RuntimeDirAction::MakePrivate},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_runtime_dir(c.probe), c.expected) << c.name;
}

TEST(RuntimeDirTest, RecognisesOnlyItsOwnFolders) {
  EXPECT_TRUE(is_private_runtime_dir("/tmp/brindel-runtime-Ab3x9Z"));
  // The name must end with the suffix: a path further down, a missing suffix or another parent
  // folder does not match.
  EXPECT_FALSE(is_private_runtime_dir("/tmp/brindel-runtime-Ab3x9Z/webkitgtk"));
  EXPECT_FALSE(is_private_runtime_dir("/tmp/brindel-runtime-"));
  EXPECT_FALSE(is_private_runtime_dir("/var/brindel-runtime-Ab3x9Z"));
  EXPECT_FALSE(is_private_runtime_dir("/run/user/1000"));
}

// Each sets the variables it reads: they stay changed for the rest of this process.
class RuntimeDirProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the chosen letters into it in place.
    char base[] = "/tmp/runtime-dir-test-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    base_ = base;
  }
  void TearDown() override { std::system(("rm -rf '" + base_ + "'").c_str()); }
  std::string base_;
};

TEST_F(RuntimeDirProcessTest, AFolderTooLongIsReplacedAndWhatItOfferedStaysReachable) {
  // The base has 28 bytes, so with the slash and 100 letters this folder comes to 129, beyond any
  // socket address.
  const std::string old_dir = base_ + "/" + std::string(100, 'r');
  ASSERT_EQ(mkdir(old_dir.c_str(), 0700), 0);
  // A plain file is enough to stand for the session bus: the address expected below only names its
  // path.
  std::ofstream(old_dir + "/bus").put('\n');
  setenv("XDG_RUNTIME_DIR", old_dir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-7", 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("PULSE_SERVER");  // and no pulse folder: none is named

  std::string made;
  {
    const RuntimeDir dir = prepare_runtime_dir();
    // Copied into a string that outlives the inner scope, as the folder is looked up again after
    // dir is destroyed.
    made = std::getenv("XDG_RUNTIME_DIR");
    // Where the login's folder exists it is chosen instead of a private one, so the checks on a
    // private folder apply only on other machines.
    if (made != "/run/user/" + std::to_string(getuid())) {
      EXPECT_EQ(dir.private_dir(), made);
      EXPECT_TRUE(is_private_runtime_dir(made)) << made;
      struct stat st {};
      ASSERT_EQ(stat(made.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_EQ(st.st_uid, getuid());
      // The shell's folder is not for the programs it starts for the user.
      g_auto(GStrv) env = environment_for_children();
      EXPECT_EQ(g_environ_getenv(env, "XDG_RUNTIME_DIR"), nullptr);
      EXPECT_STREQ(g_environ_getenv(env, "WAYLAND_DISPLAY"), (old_dir + "/wayland-7").c_str());
    }
    EXPECT_TRUE(holds_engine_sockets(made)) << made;
    // Wayland clients look up a bare display name in XDG_RUNTIME_DIR. With that variable changed,
    // only an absolute path still leads to the old socket.
    EXPECT_EQ(std::string(std::getenv("WAYLAND_DISPLAY")), old_dir + "/wayland-7");
    EXPECT_EQ(std::string(std::getenv("DBUS_SESSION_BUS_ADDRESS")), "unix:path=" + old_dir + "/bus");
    EXPECT_EQ(std::getenv("PULSE_SERVER"), nullptr);
  }
  // The login's folder was not made here and has to stay; only a private one must have gone with
  // dir.
  if (made != "/run/user/" + std::to_string(getuid())) {
    EXPECT_FALSE(exists(made)) << made;
  }
}

TEST_F(RuntimeDirProcessTest, AFolderThatHoldsTheSocketsIsLeftAlone) {
  setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  const RuntimeDir dir = prepare_runtime_dir();
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), base_);
  EXPECT_EQ(std::string(std::getenv("WAYLAND_DISPLAY")), "wayland-0");
  EXPECT_TRUE(dir.private_dir().empty());
  g_auto(GStrv) env = environment_for_children();
  EXPECT_STREQ(g_environ_getenv(env, "XDG_RUNTIME_DIR"), base_.c_str());
}

TEST_F(RuntimeDirProcessTest, OnlyAbandonedFoldersOfTheShellAreSwept) {
  // Builds a folder with content the engine might leave. The mode is set last with chmod, which
  // the umask does not alter, so 0755 is exact.
  const auto make = [&](const std::string& name, bool marked, mode_t mode = 0700) {
    const std::string path = base_ + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(mkdir((path + "/webkitgtk").c_str(), 0700), 0);
    std::ofstream(path + "/webkitgtk/bus-proxy-AAAAAA").put('\n');
    if (marked) std::ofstream(path + "/.brindel-runtime").put('\n');
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  };
  const std::string abandoned = make("brindel-runtime-aaaaaa", true);
  // From here on each folder misses one condition for being swept: it is locked, has no marker
  // file, is open to others, or has a different name prefix.
  const std::string in_use = make("brindel-runtime-bbbbbb", true);
  const std::string unmarked = make("brindel-runtime-cccccc", false);
  const std::string shared = make("brindel-runtime-dddddd", true, 0755);
  const std::string users_own = make("brindel-notes", true);
  const int held = open(in_use.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file description, so another open of the folder conflicts with it
  // even within this process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  // Just made: maybe another shell's that it has not locked yet.
  sweep_abandoned_runtime_dirs(base_, time(nullptr));
  EXPECT_TRUE(exists(abandoned));

  // The time is an argument, so a minute's age is claimed here without waiting for it.
  sweep_abandoned_runtime_dirs(base_, time(nullptr) + 60);
  EXPECT_FALSE(exists(abandoned));
  EXPECT_TRUE(exists(in_use + "/webkitgtk/bus-proxy-AAAAAA"));
  EXPECT_TRUE(exists(unmarked + "/webkitgtk/bus-proxy-AAAAAA"));
  EXPECT_TRUE(exists(shared + "/webkitgtk/bus-proxy-AAAAAA"));
  EXPECT_TRUE(exists(users_own + "/webkitgtk/bus-proxy-AAAAAA"));
  close(held);
}

}  // namespace
}  // namespace brindel::start
