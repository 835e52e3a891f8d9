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

TEST(NotificationPayload, DeepNestingIsReadWithoutRecursion) {
  std::string json = R"({"title":"Hi","x":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  auto p = read_notification_payload(json);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, "Hi");
}

}  // namespace
