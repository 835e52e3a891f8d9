/*
 * Feeds JSON texts to read_notification_payload and checks either the title, body and tag it
 * returns or that it refuses the text. A payload is an object with named fields or an array
 * holding the same fields by position, and only the title is required. The tables also cover NUL
 * bytes, escapes that have no valid character, and very deep nesting.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/notifications/payload.hpp"

namespace {

using brindel::notifications::read_notification_payload;

TEST(NotificationPayload, ValidForms) {
  // Missing body and tag read as empty strings. Names are case-sensitive, so "Title":5 is just an
  // unknown field beside "title". Unknown fields may hold any type and may even repeat, unlike the
  // known ones.
  const struct {
    std::string json, title, body, tag;
  } cases[] = {
      {R"({"title":"Hi"})", "Hi", "", ""},
      {R"({"title":"Hi","body":"x","tag":"t"})", "Hi", "x", "t"},
      {R"({"tag":"t","body":"x","title":"Hi"})", "Hi", "x", "t"},
      {" \t\r\n{\"title\":\"Hi\"} \n\t\r", "Hi", "", ""},
      {R"({"title":"Hi","extra":[1,{"title":null}],"n":5,"o":{"a":{"b":[]}}})", "Hi", "", ""},
      {R"({"title":"Hi","extra":1,"extra":2})", "Hi", "", ""},
      {R"({"Title":5,"title":"Hi","TAG":null})", "Hi", "", ""},
      {R"(["Hi"])", "Hi", "", ""},
      {R"(["Hi","x"])", "Hi", "x", ""},
      {R"( ["Hi","x","t"] )", "Hi", "x", "t"},
      {R"({"title":"\u00e9\ud83d\ude00 \"q\" \\ \n","body":""})", "\xc3\xa9\xf0\x9f\x98\x80 \"q\" \\ \n", "", ""},
      {R"({"title":""})", "", "", ""},
  };
  for (const auto& c : cases) {
    auto p = read_notification_payload(c.json);
    // ASSERT stops the test here because the lines below dereference the result, so rows after a
    // failing one are not checked.
    ASSERT_TRUE(p) << c.json << ": " << p.error().message;
    EXPECT_EQ(p->title, c.title) << c.json;
    EXPECT_EQ(p->body, c.body) << c.json;
    EXPECT_EQ(p->tag, c.tag) << c.json;
  }
}

TEST(NotificationPayload, InvalidForms) {
  // A known field must be a string and may appear once, even when the repeated value is the same.
  // Nothing but JSON whitespace may surround the value, which rules out a form feed and a byte
  // order mark. An array needs one to three strings, and a raw \xff is refused because it is not
  // valid UTF-8.
  for (const char* json : {
           "", "   ", "{}", R"({"body":"x"})", R"({"title":null})", R"({"title":5})",
           R"({"title":"Hi","body":null})", R"({"title":"Hi","tag":7})", R"({"title":"Hi","tag":true})",
           R"({"title":"Hi","body":["x"]})", R"({"title":{"a":1}})", R"({"title":"Hi","title":"Ho"})",
           R"({"title":"Hi","tag":"a","tag":"a"})", R"({"title":"Hi"}x)", R"({"title":"Hi"} {})",
           R"({"title":"Hi"},)", "{\"title\":\"Hi\"}\f", "\xef\xbb\xbf{\"title\":\"Hi\"}", "\f{\"title\":\"Hi\"}",
           "[]", R"(["Hi","x","t","u"])", R"(["Hi",5])", R"([null])", R"([["Hi"]])", R"("Hi")", "5", "null",
           R"({"title":"Hi")", R"({"title":"Hi",})", R"({'title':'Hi'})", "{\"title\":\"\xff\"}",
       }) {
    EXPECT_FALSE(read_notification_payload(json)) << json;
  }
}

// Written as std::string so that the NUL bytes are part of the text.
TEST(NotificationPayload, NulByteAnywhereIsInvalid) {
  using namespace std::string_literals;
  // In the first row a complete object comes before the NUL, so a reader that stopped at the end
  // of a C string would wrongly accept it.
  for (const std::string& json : {
           "{\"title\":\"Hi\"}\0junk"s,
           "{\"title\":\"Hi\"}\0"s,
           "{\"title\":\"Hi\"} \0 "s,
           "\0{\"title\":\"Hi\"}"s,
           "{\"title\":\"H\0i\"}"s,
           "{\"title\":\"Hi\",\0\"body\":\"x\"}"s,
           "[\"Hi\"]\0[\"x\"]"s,
           "\0"s,
       }) {
    // c_str() prints only up to the first NUL, so the size is what tells similar rows apart.
    EXPECT_FALSE(read_notification_payload(json)) << json.size() << " bytes: " << json.c_str();
  }
}

// What a notification cannot carry (a surrogate without its partner, NUL) reads as U+FFFD;
// the rest of the text and the other fields arrive as sent.
TEST(NotificationPayload, EscapesOfWhatCannotBeCarriedReadAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string emoji = "\xF0\x9F\x98\x80";
  const struct {
    std::string json, title, body;
  } cases[] = {
      {R"({"title":"hi \ud83d","body":"b"})", "hi " + fffd, "b"},  // a preview cut inside an emoji
      {R"({"title":"\ude00 after","body":"\uD83D"})", fffd + " after", fffd},
      {R"({"title":"a\u0000b","body":"\u0000"})", "a" + fffd + "b", fffd},
      {R"({"title":"\ud83d\ud83d\ude00"})", fffd + emoji, ""},
      {R"({"title":"\ud83d\ude00\ude00"})", emoji + fffd, ""},
      {R"({"title":"\ud83dx\ude00"})", fffd + "x" + fffd, ""},
      {R"({"title":"\ud83d\n\ude00"})", fffd + "\n" + fffd, ""},
      {R"(["\ud83d","\u0000x"])", fffd, fffd + "x"},
      // A backslash escaped before "u" starts no escape.
      {R"({"title":"\\ud83d \\u0000"})", "\\ud83d \\u0000", ""},
      {R"({"title":"\\\ud83d"})", "\\" + fffd, ""},
      {R"({"title":"\u0001\u00e9\ud83d\ude00"})", "\x01\xC3\xA9" + emoji, ""},
  };
  for (const auto& c : cases) {
    auto p = read_notification_payload(c.json);
    ASSERT_TRUE(p) << c.json << ": " << p.error().message;
    EXPECT_EQ(p->title, c.title) << c.json;
    EXPECT_EQ(p->body, c.body) << c.json;
  }
  // The replacement changes no rule of the reader.
  for (const char* json : {R"({"title":"\ud83d","title":"x"})", R"({"title":"\u00"})", R"({"title":"\ud83d\u"})",
                           R"({"title":"\uZZZZ"})", R"({"title":"x"}\u0000)", R"(\ud83d{"title":"x"})"}) {
    // A repeated title is still refused when one copy needed a replacement, and so are incomplete
    // escapes and escapes outside a string.
    EXPECT_FALSE(read_notification_payload(json)) << json;
  }
}

TEST(NotificationPayload, DeepNestingIsReadWithoutRecursion) {
  // The nested arrays sit under an unknown field, so the reader has to skip 200000 levels to reach
  // the closing brace. One stack frame per level could exhaust the stack.
  std::string json = R"({"title":"Hi","x":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  auto p = read_notification_payload(json);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, "Hi");
}

}  // namespace
