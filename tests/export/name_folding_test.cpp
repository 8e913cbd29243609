#include "export/name_folding.h"

#include <gtest/gtest.h>

namespace trkexport {
namespace {

// Each name and its NFKC form (Python's unicodedata.normalize gave the
// right-hand sides).
struct FoldCase {
  const char* name;
  const char* folded;
};
const FoldCase FoldCases[] = {
    {"国道１９号", "国道19号"},  // full-width digits
    {"国道19号", "国道19号"},
    {"ＡＢＣａｂｃ通り", "ABCabc通り"},
    {"ｶﾞｰﾃﾞﾝ通り", "ガーデン通り"},  // half-width kana, marks joined
    {"ﾊﾟｰｸ", "パーク"},
    {"ｳﾞｨﾗ", "ヴィラ"},
    {"カﾞ", "ガ"},  // a full-width kana and a half-width mark
    {"①号線", "1号線"},
    {"Ⅲ区", "III区"},
    {"㍉", "ミリ"},
    {"㈱前", "(株)前"},
    {"髙島町", "髙島町"},  // an ideograph NFKC keeps
    // A mark of a lower class goes before one of a higher: U+3099 (8)
    // before the diaeresis (230) of "¨".
    {"¨ﾞ", " \u3099\u0308"},
};

TEST(FoldNameTest, CodePage932NamesFoldToTheirNfkcForm) {
  for (const FoldCase& c : FoldCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FoldName(c.name), c.folded);
    // The folded form is a fixed point.
    EXPECT_EQ(FoldName(c.folded), c.folded);
  }
}

// What is no code page 932 character or no UTF-8 stays as it is.
TEST(FoldNameTest, OtherCharactersAndBytesStayAsTheyAre) {
  const FoldCase cases[] = {
      {"e\u0301", "e\u0301"},        // not joined: only kana are
      {"\U0001F6A7", "\U0001F6A7"},  // outside the table
      {"\x80\xff"
       "A",
       "\x80\xff"
       "A"},
      {"\xe3\x82", "\xe3\x82"},  // a character cut short
      {"", ""},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FoldName(c.name), c.folded);
  }
}

}  // namespace
}  // namespace trkexport
