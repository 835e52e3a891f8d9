/*
 * Follows a notification click from tag to page: the identifier made from a tag, the line of
 * JavaScript that carries it, and the slot that holds the click handler. The script is compared as
 * text for two tags, then run in a real JavaScript engine that reports what reached the callback.
 * The slot is tested first on one thread, then with threads racing to fill it. Running the engine
 * needs BRINDEL_NODE to name an executable and a temporary directory that can be written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/unicode.hpp"
#include "core/notifications/click.hpp"

namespace {

using brindel::notifications::click_callback_script;
using brindel::notifications::ClickHandlerSlot;
using brindel::notifications::request_identifier;

// Blank is judged by Unicode White_Space, not just ASCII: the multi-byte blank row holds U+00A0,
// U+3000, U+2029 and U+0085. One character outside that set keeps the whole tag as it was,
// surrounding spaces included. A lone 0xff byte, which is not UTF-8, must also come back
// unchanged.
TEST(RequestIdentifier, BlankTagsFallBackAndOthersStayUntrimmed) {
  const struct {
    std::string tag, want;
  } cases[] = {
      {"t-1", "t-1"},
      {"", "brindel-notification"},
      {" \t\n\r\f\v", "brindel-notification"},
      {"\xc2\xa0\xe3\x80\x80\xe2\x80\xa9\xc2\x85", "brindel-notification"},
      {" a ", " a "},
      {"\xc2\xa0" "a", "\xc2\xa0" "a"},
      {"\xe2\x80\x8b", "\xe2\x80\x8b"},  // zero width space is not White_Space
      {"\xff", "\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_identifier(c.tag), c.want) << c.tag;
}

TEST(ClickCallbackScript, ExactTextForASimpleTag) {
  EXPECT_EQ(click_callback_script("t-1"), R"(window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__?.("t-1");)");
  EXPECT_EQ(click_callback_script("a\"b\\c\n\x01\x1f\x7f"),
            "window.__BRINDEL_HANDLE_NOTIFICATION_CLICK__?.(\"a\\\"b\\\\c\\n\\u0001\\u001f\x7f\");");
}

// Turns UTF-8 into numbers that can be compared with what the engine prints. decode_utf8 reports
// in len how many bytes it used, and pos moves on by that, so the five bytes of "caf\xc3\xa9" give
// 99, 97, 102, 233.
std::vector<std::uint32_t> code_points(const std::string& s) {
  std::vector<std::uint32_t> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t len = 0;
    auto cp = brindel::unicode::decode_utf8(s, pos, len);
    if (!cp) throw std::runtime_error("test tags must be UTF-8");
    out.push_back(*cp);
    pos += len;
  }
  return out;
}

// The script must hand the page exactly the identifier, whatever it holds.
TEST(ClickCallbackScript, AJavaScriptEngineReadsBackEveryTagExactly) {
  // The tag with a NUL inside is built with its length, 8, because a plain literal would end at
  // the NUL.
  std::vector<std::string> tags = {
      "plain", "quote\"inside", "back\\slash", "line\nbreak", "cr\rtab\tff\fbs\b",
      std::string("nul\0byte", 8), "\x01\x02\x1e\x1f\x7f", "sep\xe2\x80\xa8line\xe2\x80\xa9para",
      "caf\xc3\xa9 \xf0\x9f\x98\x80 \xe4\xb8\xad", "</script><script>alert(1)</script>", "\");alert(1);(\"",
      "${x}`", "'single'",
  };
  // One tag holds all 32 control characters, NUL first; appending them one char at a time keeps
  // the NUL.
  std::string all;
  for (int c = 0; c < 0x20; ++c) all += static_cast<char>(c);
  tags.push_back(all);

  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("brindel-click-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto js = dir / "run.js";
  {
    // The stream lives in its own block so that it is closed, and the script fully written, before
    // the engine reads it.
    std::ofstream out(js, std::ios::binary);
    // Array.from walks a string by code point, so U+1F600 arrives as the single number 128512 and
    // not as two surrogates. Sending numbers back keeps the output plain ASCII, with no second
    // layer of escaping to compare.
    out << "const got = [];\n"
        << "globalThis.window = { __BRINDEL_HANDLE_NOTIFICATION_CLICK__: (t) => got.push(Array.from(t, (c) => c.codePointAt(0))) };\n";
    for (const auto& tag : tags) out << click_callback_script(tag) << "\n";
    // A page without the callback evaluates the script without effect or error.
    out << "globalThis.window = {};\n" << click_callback_script("x") << "\n";
    out << "process.stdout.write(JSON.stringify(got));\n";
  }
  const std::string cmd = std::string(BRINDEL_NODE) + " " + js.string();
  FILE* pipe = ::popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  // A syntax error or exception in any generated line makes the engine exit with a non-zero
  // status, which fails here. The test then returns before the clean-up, leaving run.js on disk to
  // look at.
  ASSERT_EQ(::pclose(pipe), 0) << output;
  std::filesystem::remove_all(dir);

  // Builds the compact form JSON.stringify prints, without spaces: the tags "A" and "BC" would
  // give [[65],[66,67]].
  std::ostringstream want;
  want << "[";
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i) want << ",";
    want << "[";
    const auto cps = code_points(tags[i]);
    for (std::size_t j = 0; j < cps.size(); ++j) want << (j ? "," : "") << cps[j];
    want << "]";
  }
  want << "]";
  EXPECT_EQ(output, want.str());
}

TEST(ClickHandlerSlot, FirstFillWinsAndEmptySlotDropsClicks) {
  ClickHandlerSlot slot;
  slot.dispatch("lost");  // no handler yet: goes nowhere
  std::vector<std::string> first, second;
  EXPECT_TRUE(slot.fill([&](std::string id) { first.push_back(id); }));
  EXPECT_FALSE(slot.fill([&](std::string id) { second.push_back(id); }));
  slot.dispatch("t-1");
  // Just one entry means that "lost" was not kept for the handler that came later.
  EXPECT_EQ(first, std::vector<std::string>{"t-1"});
  EXPECT_TRUE(second.empty());
}

// The threads spin on go so that their fills overlap as closely as possible. Each one dispatches
// after its own attempt, so the winner at least must find the handler in place. The handler adds t
// + 1 and not t, or a win by thread 0 would leave calls at zero.
TEST(ClickHandlerSlot, RacingFillsLeaveExactlyOneHandlerVisibleToEveryReader) {
  for (int round = 0; round < 50; ++round) {
    ClickHandlerSlot slot;
    std::atomic<int> winners{0};
    std::atomic<int> calls{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) {
        }
        if (slot.fill([&calls, t](const std::string&) { calls.fetch_add(t + 1); })) winners.fetch_add(1);
        slot.dispatch("x");
      });
    }
    go.store(true);
    for (auto& th : threads) th.join();
    EXPECT_EQ(winners.load(), 1);
    ASSERT_NE(slot.get(), nullptr);
    EXPECT_GT(calls.load(), 0);
  }
}

}  // namespace
