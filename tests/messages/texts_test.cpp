// The tables of the programs' lines: every text in every language, its
// places the same, the Japanese really Japanese and shown in code page 932.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "messages/fill.h"
#include "messages/road2trk_text.h"
#include "messages/trkexport_text.h"
#include "platform/cp932.h"

namespace messages {
namespace {

// The places ({1} to {9}) a text holds.
std::set<char> Places(std::string_view text) {
  std::set<char> places;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 2] == '}' && text[i + 1] >= '1' &&
        text[i + 1] <= '9') {
      places.insert(text[i + 1]);
    }
  }
  return places;
}

bool HoldsJapanese(std::string_view text) {
  return !platform::cp932::IsAscii(text);
}

// Every row of a program's table in both languages.
template <typename Id>
void ExpectBothLanguages(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto id = static_cast<Id>(i);
    SCOPED_TRACE(i);
    const std::string_view english = Text(id, Language::English);
    const std::string_view japanese = Text(id, Language::Japanese);
    EXPECT_TRUE(platform::cp932::IsAscii(english)) << english;
    EXPECT_TRUE(HoldsJapanese(japanese)) << japanese;
    EXPECT_EQ(Places(english), Places(japanese)) << japanese;
    // A console in code page 932 shows every character of it.
    EXPECT_EQ(platform::cp932::ToUtf8(platform::cp932::FromUtf8Lossy(japanese)),
              std::string(japanese));
    // Lines end as the English one ends.
    EXPECT_EQ(english.ends_with("\r\n"), japanese.ends_with("\r\n"));
  }
}

TEST(RoadTextTest, EachLineInBothLanguagesWithTheSamePlaces) {
  ExpectBothLanguages<RoadText>(RoadTextCount);
}

TEST(ExportTextTest, EachLineInBothLanguagesWithTheSamePlaces) {
  ExpectBothLanguages<ExportText>(ExportTextCount);
}

TEST(RoadTextTest, FilledLinesReadAsWritten) {
  EXPECT_EQ(Fill(Text(RoadText::TokyoNotice, Language::Japanese), {"2", "6"}),
            "日本測地系のデータセット 6 件中 2 件を、測地系を変換せずに変換しま"
            "した。それらのトラックは WGS 84 の位置から 400～500 m ずれています"
            "（--datum-shift を参照）");
  EXPECT_EQ(Fill(Text(RoadText::TokyoNotice, Language::English), {"2", "6"}),
            "Tokyo-datum data sets converted without a datum shift: 2 of 6; "
            "their tracks lie 400 to 500 m from WGS 84 (see --datum-shift)");
  EXPECT_EQ(Fill(Text(RoadText::FailingRecord, Language::Japanese), {"3"}),
            "失敗したレコードは 3 行目です");
  EXPECT_EQ(Text(RoadText::PauseLine, Language::Japanese),
            "Enter キーを押すと、このウィンドウを閉じます。\r\n");
}

TEST(FillTest, PlacesTakeTheirValuesInAnyOrder) {
  EXPECT_EQ(Fill("{2} of {1}", {"a", "b"}), "b of a");
  EXPECT_EQ(Fill("{1}{1}", {"x"}), "xx");
  // A place without a value and other braces stay.
  EXPECT_EQ(Fill("{1} {2} {z} {", {"x"}), "x {2} {z} {");
  EXPECT_EQ(Grouped(2619), "2,619");
  EXPECT_EQ(Grouped(1234567), "1,234,567");
  EXPECT_EQ(Grouped(999), "999");
}

}  // namespace
}  // namespace messages
