/*
 * Runs launch_url_opener against a shell script that the fixture writes into a temporary folder,
 * then reads the file the script leaves behind to see which arguments and streams it was given.
 * The script takes its exit status from an environment variable, so it serves both the passing and
 * the failing test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/open_in_browser.hpp"

namespace {

namespace fs = std::filesystem;

class OpenInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("brindel-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    record_ = dir_ / "record";
    opener_ = dir_ / "opener";
    // The stand-in records its arguments (NUL-separated) and where its standard
    // streams point, then exits with the status the test asks for.
    std::ofstream(opener_) << "#!/bin/sh\n"
                              "streams=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
                              "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done;\n"
                              "  printf '\\n%s\\n' \"$streams\"; } > \""
                           << record_.string() << "\"\nexit \"${OPENER_STATUS:-0}\"\n";
    // The script is started by its path, so it needs the execute bit. The temporary ofstream above
    // is closed by now, and a file still open for writing could not be executed.
    fs::permissions(opener_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string record() {
    std::ifstream in(record_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_, record_, opener_;
};

TEST_F(OpenInBrowser, PassesTheUrlAsTheOnlyArgumentWithSilencedStreams) {
  const std::string url = "https://example.org/a?b=$(touch%20x)&c=`id`;d|e#f'g\"";
  EXPECT_EQ(brindel::launch_url_opener(opener_.c_str(), url), 0);
  // The NUL is added as a one-character string because a literal holding it would be cut short
  // there.
  EXPECT_EQ(record(), "1\n" + url + std::string(1, '\0') + "\n/dev/null /dev/null /dev/null\n");
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

TEST_F(OpenInBrowser, FailuresAreReportedToTheInnerCallerOnly) {
  ::setenv("OPENER_STATUS", "3", 1);
  EXPECT_EQ(brindel::launch_url_opener(opener_.c_str(), "https://example.org/"), 3);
  ::unsetenv("OPENER_STATUS");
  EXPECT_EQ(brindel::launch_url_opener((dir_ / "missing").c_str(), "https://example.org/"), -1);
}

}  // namespace
