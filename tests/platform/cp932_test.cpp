#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform::cp932 {
namespace {

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::optional<std::string> utf8;  // nothing: not code page 932 text
};

const DecodeCase DecodeCases[] = {
    {"ascii", "ROUTE_1.trk", "ROUTE_1.trk"},
    {"backslash and tilde stay ascii", "a\\b~c", "a\\b~c"},
    {"kanji with trail byte 0x5C", "\x95\x5C", "表"},
    {"katakana with trail byte 0x5C", "\x83\x5C", "ソ"},
    {"kanji 0x94 0x5C", "\x94\x5C", "能"},
    {"a name", "\x8D\x91\x93\xB9\x82P\x8D\x86", "国道１号"},
    {"half-width katakana", "\xB1\xB2\xDF", "ｱｲﾟ"},
    {"ideographic space", "\x81\x40", "\u3000"},
    {"lead byte alone at the end", "AB\x82", std::nullopt},
    {"lead byte before no trail byte", "\x81\x7F", std::nullopt},
    {"undefined 0x80", "A\x80", std::nullopt},
    {"undefined 0xA0", "\xA0", std::nullopt},
    {"undefined 0xFD", "\xFD", std::nullopt},
    {"undefined 0xFE", "\xFE", std::nullopt},
    {"undefined 0xFF", "\xFF", std::nullopt},
};

TEST(Cp932Test, DecodesTextAndRefusesWhatIsNoText) {
  for (const DecodeCase& c : DecodeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToUtf8(c.bytes), c.utf8);
  }
}

TEST(Cp932Test, LossyDecodingReplacesEachByteThatStartsNoCharacter) {
  // An echo line cut inside a character, an undefined byte inside a name,
  // and a lead byte whose next byte is a character of its own.
  EXPECT_EQ(ToUtf8Lossy("\x93\xB9\x98", "?"), "道?");
  EXPECT_EQ(ToUtf8Lossy("A\xFF\x95\x5C", "\uFFFD"), "A\uFFFD表");
  EXPECT_EQ(ToUtf8Lossy("\x81\x7F", "?"), "?\x7F");
  EXPECT_EQ(ToUtf8Lossy("\x95\x5C\xB1", "?"), "表ｱ");
}

#ifdef _WIN32
TEST(Cp932Test, WindowsNamesAreUtf16) {
  EXPECT_EQ(ToUtf16("\x95\x5C.trk"), std::wstring(L"\u8868.trk"));
  EXPECT_EQ(ToUtf16("\x81\x7F"), std::nullopt);
  EXPECT_EQ(ToUtf16("\xA0"), std::nullopt);
}
#endif

}  // namespace
}  // namespace platform::cp932
