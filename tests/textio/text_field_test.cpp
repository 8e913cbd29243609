#include "textio/text_field.h"

#include <gtest/gtest.h>

#include <string>

namespace textio {
namespace {

TEST(TextFieldTest, ValueIsCutOrBlankFilled) {
  EXPECT_EQ(TextField(5, "AB").view(), "AB   ");
  EXPECT_EQ(TextField(3, "ABCDE").view(), "ABC");
  EXPECT_EQ(TextField(4).view(), "    ");
}

TEST(TextFieldTest, TrimmedAndUpToFirstBlank) {
  TextField f(10, "AB CD");
  EXPECT_EQ(f.TrimmedRight(), "AB CD");
  EXPECT_EQ(f.UpToFirstBlank(), "AB");
  EXPECT_EQ(TextField(4).TrimmedRight(), "");
  EXPECT_EQ(TextField(4, " X").UpToFirstBlank(), "");
  // No blank at all: the whole field.
  EXPECT_EQ(TextField(3, "XYZ").UpToFirstBlank(), "XYZ");
  // The same rule for text outside a field.
  EXPECT_EQ(UpToFirstBlank("AB CD"), "AB");
  EXPECT_EQ(UpToFirstBlank(""), "");
  EXPECT_EQ(TrimmedRight(" A B  "), " A B");
  EXPECT_EQ(TrimmedRight("  "), "");
  EXPECT_EQ(TrimmedRight(""), "");
  // Texts ending at every place of a word of eight bytes, with blanks
  // inside them and up to three words of blanks after.
  for (std::size_t n = 0; n <= 17; ++n) {
    std::string text(n, 'x');
    if (n > 2) text[n / 2] = Blank;
    for (std::size_t blanks = 0; blanks <= 24; ++blanks) {
      EXPECT_EQ(TrimmedRight(text + std::string(blanks, Blank)), text)
          << n << " bytes, " << blanks << " blanks";
    }
  }
}

TEST(AssignTextTest, ShortLongAndOverlapping) {
  TextField f(6, "XXXXXX");
  AssignText(f.Piece(2, 4), "ab");
  EXPECT_EQ(f.view(), "Xab XX");
  AssignText(f.Piece(1, 2), "1234");
  EXPECT_EQ(f.view(), "12b XX");

  // Shifting a field left by assigning its later piece to itself: as if the
  // source were copied aside first.
  TextField g(8, "12,45,78");
  std::string_view tail(g.data() + 3, 5);
  AssignText(g.span(), tail);
  EXPECT_EQ(g.view(), "45,78   ");
  // And shifting right.
  TextField h(6, "abcdef");
  AssignText(h.Piece(3, 6), std::string_view(h.data(), 4));
  EXPECT_EQ(h.view(), "ababcd");
}

TEST(FindTextTest, SearchesTheWholeFieldTrailingBlanksIncluded) {
  EXPECT_EQ(FindText("ROUTE 1   ", " "), 6u);
  EXPECT_EQ(FindText("ABCDEFGHIJ", " "), 0u);
  EXPECT_EQ(FindText("AB        ", "  "), 3u);
  EXPECT_EQ(FindText("12,1001,1,", ","), 3u);
}

}  // namespace
}  // namespace textio
