// The state file on disk: written whole, atomically and readable by the user alone, once
// changes have settled (or at once when asked), at the store's end, and never in a way that
// drops another feature's entry; whatever is in the file's place is read without waiting
// and without harm.
#include "platform/linux/state_store.hpp"
#include "pump.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using brindel::gtk::StateStore;

using brindel::test::pump_until;

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StateStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    g_autofree gchar* made = g_dir_make_tmp("state-store-XXXXXX", nullptr);
    ASSERT_TRUE(made);
    dir = made;
    path = dir + "/app/state.json";
  }
  void TearDown() override {
    g_autofree gchar* command = g_strdup_printf("rm -rf '%s'", dir.c_str());
    ASSERT_EQ(system(command), 0);
  }
  bool exists() const { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

  std::string dir;
  std::string path;
};

TEST_F(StateStoreTest, ChangesAreWrittenOnceTheySettleAndAtTheEndPrivateAndWhole) {
  {
    StateStore store(path);
    EXPECT_FALSE(store.entry("window"));
    const auto started = std::chrono::steady_clock::now();
    store.put("window", R"({"width":900})");
    store.put("window", R"({"width":901})");
    EXPECT_FALSE(exists()) << "written before the changes settled";
    ASSERT_TRUE(pump_until([&] { return exists(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, StateStore::kSettle);
    EXPECT_EQ(read_all(path), "{\n  \"window\": {\"width\":901}\n}\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    ASSERT_EQ(stat((dir + "/app").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700U);
    // At once, when asked; and what is still to be written goes at the end.
    store.put("downloads", "[]", StateStore::When::Now);
    EXPECT_NE(read_all(path).find("\"downloads\": []"), std::string::npos);
    store.put("zoom", "1.25");
  }
  EXPECT_NE(read_all(path).find("\"zoom\": 1.25"), std::string::npos) << read_all(path);
  StateStore again(path);
  EXPECT_EQ(again.entry("window"), R"({"width":901})");
  EXPECT_EQ(again.entry("zoom"), "1.25");
}

TEST_F(StateStoreTest, AnEntryOfAnotherFeatureOrVersionSurvivesAWrite) {
  ASSERT_EQ(g_mkdir_with_parents((dir + "/app").c_str(), 0700), 0);
  ASSERT_TRUE(g_file_set_contents(path.c_str(), R"({"spelling":["de_DE"],"window":{"width":1}})", -1, nullptr));
  {
    StateStore store(path);
    store.put("window", R"({"width":2})", StateStore::When::Now);
  }
  StateStore again(path);
  EXPECT_EQ(again.entry("spelling"), R"(["de_DE"])");
  EXPECT_EQ(again.entry("window"), R"({"width":2})");
}

TEST_F(StateStoreTest, WhateverIsInTheFilesPlaceIsReadWithoutWaitingAndReplaced) {
  ASSERT_EQ(g_mkdir_with_parents((dir + "/app").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  {
    StateStore store(path);  // a reader that waited for a writer would hang here
    EXPECT_FALSE(store.entry("window"));
    store.put("window", "{}", StateStore::When::Now);
  }
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A folder where the file should be cannot be replaced: the window only forgets.
  ASSERT_EQ(g_unlink(path.c_str()), 0);
  ASSERT_EQ(g_mkdir(path.c_str(), 0700), 0);
  StateStore store(path);
  EXPECT_FALSE(store.entry("window"));
  store.put("window", "{}", StateStore::When::Now);
  store.flush();
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(StateStoreTest, AFileTooLargeForAnyStateIsNone) {
  ASSERT_EQ(g_mkdir_with_parents((dir + "/app").c_str(), 0700), 0);
  const std::string large = "{\"window\": {\"width\": 1}, \"pad\": \"" + std::string(100 * 1024, 'x') + "\"}";
  ASSERT_TRUE(g_file_set_contents(path.c_str(), large.c_str(), static_cast<gssize>(large.size()), nullptr));
  StateStore store(path);
  EXPECT_FALSE(store.entry("window"));
}

TEST_F(StateStoreTest, TheFileLivesUnderTheUsersStateFolderByApplicationId) {
  EXPECT_EQ(StateStore::path_for("com.example.Chat"),
            std::string(g_get_user_state_dir()) + "/com.example.Chat/state.json");
}

}  // namespace
