/*
 * Checks how downloads cut off by a shutdown are recognised and reported. A journal of placed
 * files is written and read back as JSON, each placed file is judged against what is found on
 * disk, and the names of the interrupted ones become a single notice. The tests treat these stages
 * separately, with fixed values in place of a real file system.
 */
#include "core/download_journal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace brindel::downloads;

TEST(DownloadJournal, OnlyTheEmptyFileTheShellPlacedWithItsPartialBesideItIsTakenForCutOff) {
  // The URI, then the device and inode of the empty file the shell placed. The cases vary one or
  // more of these facts against 2049 and 777.
  const Placed placed{"file:///home/ana/Downloads/report.pdf", 2049, 777};
  struct Case {
    const char* what;
    Found found;
    Leftover expected;
  };
  // Interrupted needs all four at once: size 0, the same device, the same inode and a partial
  // beside it. Any one of them missing gives Forget, so a file that may belong to the user is not
  // taken for a leftover.
  const std::vector<Case> cases{
      {"cut off: the empty name and the partial", {FileFacts{0, 2049, 777}, true}, Leftover::Interrupted},
      {"finished: the partial went over the name", {FileFacts{20480, 2049, 901}, false}, Leftover::Forget},
      {"finished empty (an empty file downloaded)", {FileFacts{0, 2049, 777}, false}, Leftover::Forget},
      {"the name is gone (the user removed it)", {std::nullopt, true}, Leftover::Forget},
      {"another file of that name now, with a partial of its own", {FileFacts{0, 2049, 778}, true}, Leftover::Forget},
      {"the same inode on another file system", {FileFacts{0, 2050, 777}, true}, Leftover::Forget},
      {"the name has content now", {FileFacts{5, 2049, 777}, true}, Leftover::Forget},
      {"nothing left at all", {std::nullopt, false}, Leftover::Forget},
  };
  for (const Case& c : cases) EXPECT_EQ(judge(placed, c.found), c.expected) << c.what;
  EXPECT_EQ(partial_of("/home/ana/Downloads/report.pdf"), "/home/ana/Downloads/report.pdf.wkdownload");
}

TEST(DownloadJournal, EveryEntryIsCheckedOnItsOwn) {
  // The URI stays percent-encoded in the result: %20 is not turned into a space.
  const std::string good = R"({"file":"file:///home/ana/Downloads/report%20(1).pdf","device":2049,"inode":777})";
  // Paths that climb, hide a separator or a NUL behind an escape, name no file, or are not plain
  // local file URIs are refused, as are wrong number types and missing fields. The last entry is
  // over the length limit because the scheme comes on top of kMaxUriBytes letters.
  const std::vector<std::string> bad{
      R"({"file":"file:///home/ana/Downloads/../.bashrc","device":1,"inode":2})",
      R"({"file":"file:///home/ana/Downloads/%2E%2E/x","device":1,"inode":2})",
      R"({"file":"file:///home/ana/Downloads/a%2fb","device":1,"inode":2})",
      R"({"file":"file:///home/ana/Downloads/a%00b","device":1,"inode":2})",
      R"({"file":"file:///home/ana/./x","device":1,"inode":2})",
      R"({"file":"file:///home//x","device":1,"inode":2})",
      R"({"file":"file:///home/ana/","device":1,"inode":2})",
      R"({"file":"file://host/home/ana/x","device":1,"inode":2})",
      R"({"file":"/home/ana/Downloads/report.pdf","device":1,"inode":2})",
      R"({"file":"https://example.com/x","device":1,"inode":2})",
      R"({"file":"file:///home/ana/x?y","device":1,"inode":2})",
      R"({"file":"file:///home/ana/x#y","device":1,"inode":2})",
      R"({"file":"file:///home/ana/r\u00e9sum\u00e9.pdf","device":1,"inode":2})",
      R"({"file":"file:///home/ana/a b","device":1,"inode":2})",
      R"({"file":"file:///home/ana/x","device":-1,"inode":2})",
      R"({"file":"file:///home/ana/x","device":1.5,"inode":2})",
      R"({"file":"file:///home/ana/x","inode":2})",
      R"({"file":7,"device":1,"inode":2})",
      R"("file:///home/ana/x")",
      "{\"file\":\"file:///" + std::string(kMaxUriBytes, 'a') + "\",\"device\":1,\"inode\":2}",
  };
  for (const auto& entry : bad) {
    // The bad entry comes first, so the good one is found only if reading goes on past a refused
    // entry.
    const auto read = read_journal("[" + entry + "," + good + "]");
    ASSERT_EQ(read.size(), 1U) << entry;
    EXPECT_EQ(read[0], (Placed{"file:///home/ana/Downloads/report%20(1).pdf", 2049, 777}));
  }
  for (const char* json : {"", "{}", "null", "[", "{\"downloads\":[]}"}) EXPECT_TRUE(read_journal(json).empty()) << json;
  std::string many = "[";
  // The inclusive bound makes kMaxPlaced + 1 valid entries, one too many. The whole journal is
  // then dropped, not cut to the limit.
  for (std::size_t i = 0; i <= kMaxPlaced; ++i) many += (i ? "," : "") + good;
  EXPECT_TRUE(read_journal(many + "]").empty()) << "no journal of the shell's is that long";
}

TEST(DownloadJournal, WhatIsWrittenReadsBack) {
  // The inode is the largest 64-bit unsigned value, which a signed or floating-point step on the
  // way would change. The %25 shows that writing and reading neither decode nor encode again.
  const std::vector<Placed> placed{{"file:///home/ana/Downloads/report.pdf", 2049, 18446744073709551615ULL},
                                   {"file:///tmp/a%25b.zip", 0, 1}};
  EXPECT_EQ(read_journal(write_journal(placed)), placed);
  EXPECT_EQ(write_journal({}), "[]");
}

TEST(DownloadJournal, OneNoticeNamesWhatWasCutOff) {
  struct Case {
    std::vector<std::string> names;
    std::string summary;
    std::string body;
  };
  // Up to three names are listed in full; with five, the first three are named and the rest
  // counted, 5 - 3 = 2 more.
  const std::vector<Case> cases{
      {{"report.pdf"},
       "Download interrupted: report.pdf",
       "Brindel was closed before the download had finished. Download it again from the chat."},
      {{"a.pdf", "b.zip"},
       "2 downloads were interrupted",
       "Brindel was closed before they had finished: a.pdf and b.zip. Download them again from the chat."},
      {{"a.pdf", "b.zip", "c.png"},
       "3 downloads were interrupted",
       "Brindel was closed before they had finished: a.pdf, b.zip and c.png. Download them again from the chat."},
      {{"a", "b", "c", "d", "e"},
       "5 downloads were interrupted",
       "Brindel was closed before they had finished: a, b, c and 2 more. Download them again from the chat."},
  };
  for (const Case& c : cases) {
    const Notice notice = interrupted_notice(c.names);
    EXPECT_EQ(notice.summary, c.summary);
    EXPECT_EQ(notice.body, c.body);
  }
}

}  // namespace
