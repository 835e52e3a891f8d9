#include "core/page_dialog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using brindel::dialogs::asked_by_shown_page;
using brindel::dialogs::dialog_text;
using brindel::dialogs::kMaxMessageChars;
using brindel::dialogs::readable_message;
using brindel::dialogs::ScriptDialog;

const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kReplacement = "\xEF\xBF\xBD";

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(PageDialog, TheMessageIsCappedByCharactersAndAlwaysWellFormed) {
  struct Case {
    const char* name;
    std::string message;
    std::string shown;
  };
  const std::string euro = "\xE2\x82\xAC";   // three bytes
  const std::string bell = "\xF0\x9F\x94\x94";  // four bytes
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"short", "Delete this message?", "Delete this message?"},
      {"exactly the cap", std::string(kMaxMessageChars, 'a'), std::string(kMaxMessageChars, 'a')},
      {"one over", std::string(kMaxMessageChars + 1, 'a'), std::string(kMaxMessageChars, 'a') + kEllipsis},
      // Counted in characters, not bytes, and never cut inside one.
      {"multi-byte at the cap", repeat(euro, kMaxMessageChars), repeat(euro, kMaxMessageChars)},
      {"multi-byte over", repeat(bell, kMaxMessageChars + 5), repeat(bell, kMaxMessageChars) + kEllipsis},
      {"line breaks kept", "one\ntwo\r\nthree", "one\ntwo\r\nthree"},
      {"a NUL is a character like any other", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"a stray byte", "bad \xFF end", "bad " + kReplacement + " end"},
      {"a truncated sequence", "cut \xE2\x82", "cut " + kReplacement + kReplacement},
      {"an encoded surrogate", "\xED\xA0\x80", repeat(kReplacement, 3)},
      {"an overlong form", "\xC0\xAF", repeat(kReplacement, 2)},
      {"replacements count toward the cap", std::string(kMaxMessageChars + 3, '\xFF'),
       repeat(kReplacement, kMaxMessageChars) + kEllipsis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readable_message(c.message), c.shown) << c.name;
  }
}

TEST(PageDialog, TheHeadingNamesThePageTheUserSees) {
  struct Case {
    ScriptDialog kind;
    const char* shown_uri;
    const char* message;
    std::string heading, text, accept, cancel;
  };
  const std::vector<Case> cases = {
      {ScriptDialog::Alert, "https://chat.example/app#c/1", "Saved", "chat.example says", "Saved", "OK", ""},
      {ScriptDialog::Confirm, "https://chat.example:8443/app", "Delete this message?", "chat.example:8443 says",
       "Delete this message?", "OK", "Cancel"},
      {ScriptDialog::Prompt, "http://127.0.0.1:38927/app", "Name?", "127.0.0.1:38927 says", "Name?", "OK", "Cancel"},
      {ScriptDialog::Confirm, "https://[2001:db8::1]/", "?", "[2001:db8::1] says", "?", "OK", "Cancel"},
      // The default port is not named; user information never reaches the heading.
      {ScriptDialog::Alert, "https://user:secret@chat.example:443/", "x", "chat.example says", "x", "OK", ""},
      {ScriptDialog::Alert, "about:blank", "x", "This page says", "x", "OK", ""},
      {ScriptDialog::Alert, "", "x", "This page says", "x", "OK", ""},
      {ScriptDialog::Alert, "not a url", "x", "This page says", "x", "OK", ""},
      {ScriptDialog::Alert, "file:///tmp/x.html", "x", "This page says", "x", "OK", ""},
      // The page's words for leaving are not shown.
      {ScriptDialog::LeavePage, "https://chat.example/app", "You will lose everything!", "Leave this page?",
       "Changes you made may not be saved.", "Leave", "Stay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown_uri);
    const auto text = dialog_text(c.kind, c.shown_uri, c.message);
    EXPECT_EQ(text.heading, c.heading);
    EXPECT_EQ(text.message, c.text);
    EXPECT_EQ(text.accept, c.accept);
    EXPECT_EQ(text.cancel, c.cancel);
  }
  // The message is capped in every kind that shows it.
  const auto long_text = dialog_text(ScriptDialog::Prompt, "https://chat.example/", std::string(5000, 'x'));
  EXPECT_EQ(long_text.message, std::string(kMaxMessageChars, 'x') + kEllipsis);
}

TEST(PageDialog, OnlyTheShownPagesOwnFramesMayAsk) {
  struct Case {
    bool main_frame;
    const char* frame_origin;
    const char* shown_uri;
    bool asks;
  };
  const std::vector<Case> cases = {
      {true, "", "https://chat.example/app", true},
      {true, "https://ads.example", "https://chat.example/app", true},  // the main frame is the page
      {false, "https://chat.example", "https://chat.example/app#x", true},
      {false, "https://chat.example:443", "https://chat.example/app", true},
      {false, "https://chat.example:8443", "https://chat.example/app", false},
      {false, "http://chat.example", "https://chat.example/app", false},
      {false, "https://ads.example", "https://chat.example/app", false},
      {false, "https://sub.chat.example", "https://chat.example/app", false},
      // An opaque origin (a sandboxed frame, data:) is nobody's.
      {false, "://", "https://chat.example/app", false},
      {false, "", "https://chat.example/app", false},
      {false, "data:text/html,hi", "data:text/html,hi", false},
      {false, "https://chat.example", "", false},
      {false, "https://chat.example", "about:blank", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asked_by_shown_page(c.main_frame, c.frame_origin, c.shown_uri), c.asks)
        << c.main_frame << " " << c.frame_origin << " in " << c.shown_uri;
  }
}

}  // namespace
