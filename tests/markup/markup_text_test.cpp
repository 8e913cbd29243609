#include "markup/markup_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace markup {
namespace {

TEST(MarkupTextTest, ControlCharactersAndSpecials) {
  std::string xml;
  AppendXmlText(xml, std::string("a\tb\x01"
                                 "c\x7f<&>\"",
                                 10));
  EXPECT_EQ(xml,
            "a\tb\uFFFD"
            "c\uFFFD&lt;&amp;&gt;&quot;");
  std::string json;
  AppendJsonString(json, std::string("a\"\\\n\x01\x1f/", 7));
  EXPECT_EQ(json, "\"a\\\"\\\\\\n\\u0001\\u001f/\"");
}

TEST(MarkupTextTest, JsonInAScriptElementCannotEndItOrItsLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"</script><b>x", R"("\u003c/script\u003e\u003cb\u003ex")"},
      {"<!-- a&b -->", R"("\u003c!-- a\u0026b --\u003e")"},
      // U+2028 and U+2029 escaped; U+2027 and U+202A stay as they are.
      {"a\u2028b\u2029c\u2027\u202A", "\"a\\u2028b\\u2029c\u2027\u202A\""},
      {"\"\\\n\x01", R"("\"\\\n\u0001")"},
      // A cut character at the end is passed on as it is.
      {"x\xE2\x80", "\"x\xE2\x80\""},
  };
  for (const auto& [text, expected] : cases) {
    std::string json;
    AppendScriptJsonString(json, text);
    EXPECT_EQ(json, expected) << text;
  }
  // Outside a script element the same text keeps its < > &.
  std::string plain;
  AppendJsonString(plain, "<a&b>");
  EXPECT_EQ(plain, "\"<a&b>\"");
}

}  // namespace
}  // namespace markup
