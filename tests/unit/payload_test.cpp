#include <gtest/gtest.h>

#include <string>

#include "core/notifications/payload.hpp"

namespace {

using brindel::notifications::read_notification_payload;

TEST(NotificationPayload, ValidForms) {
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
    ASSERT_TRUE(p) << c.json << ": " << p.error().message;
    EXPECT_EQ(p->title, c.title) << c.json;
    EXPECT_EQ(p->body, c.body) << c.json;
    EXPECT_EQ(p->tag, c.tag) << c.json;
  }
}

TEST(NotificationPayload, InvalidForms) {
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
    EXPECT_FALSE(read_notification_payload(json)) << json.size() << " bytes: " << json.c_str();
  }
  // An escaped NUL is JSON text, not a NUL byte: it stays a valid payload.
  auto escaped = read_notification_payload(R"({"title":"Hi\u0000"})");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->title, "Hi\0"s);
}

TEST(NotificationPayload, DeepNestingIsReadWithoutRecursion) {
  std::string json = R"({"title":"Hi","x":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  auto p = read_notification_payload(json);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, "Hi");
}

}  // namespace
