#include "track/track_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "textio/diagnostics.h"

namespace track {
namespace {

std::string Name(std::string_view text) {
  return std::string(textio::TextField(120, text).view());
}

TEST(ComposeTrackFileNameTest, StemThenExtensionCutToThePlacesLeft) {
  struct Case {
    std::string name;
    std::string file;  // without trailing blanks
  };
  const Case cases[] = {
      {Name("ROUTE 1"), "ROUTE.trk"},
      {Name(" leading blank"), ".trk"},
      {Name("UNKNOWNROAD"), "UNKNOWNROAD.trk"},
      {Name(std::string(116, 'a') + " b"), std::string(116, 'a') + ".trk"},
      {Name(std::string(118, 'a') + " b"), std::string(118, 'a') + ".t"},
      {std::string(120, 'a'), std::string(120, 'a')},  // no blank at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    textio::TextField f = ComposeTrackFileName(c.name);
    EXPECT_EQ(f.size(), 120u);
    EXPECT_EQ(f.TrimmedRight(), c.file);
  }
}

// The file a road's name opens, in UTF-8: POSIX opens the UTF-8 name,
// Windows the code page 932 bytes as UTF-16.
std::optional<std::string> TrackFileOf(const std::string& roadName) {
  textio::TextField name = ComposeTrackFileName(Name(roadName));
  std::optional<std::string> native =
      platform::NativeTrackFileName(name.TrimmedRight());
#ifdef _WIN32
  if (native) native = platform::cp932::ToUtf8(*native);
#endif
  return native;
}

TEST(NativeTrackFileNameTest, TextInUnicodeAndALeadByteLeftAloneLeftOut) {
  const std::string kanji = "\x93\xB9";  // 道
  std::string sixty;
  std::string sixtyUtf8;
  for (int i = 0; i < 60; ++i) {
    sixty += kanji;
    sixtyUtf8 += "道";
  }
  struct Case {
    const char* what;
    std::string road;
    std::optional<std::string> file;  // nothing: 43
  };
  const Case cases[] = {
      {"ascii", "ROUTE 1", "ROUTE.trk"},
      {"trail byte 0x5C", "\x95\x5C\x83\x5C\x94\x5C", "表ソ能.trk"},
      {"backslash", "a\\b", "a\\b.trk"},
      {"half-width katakana", "\xB1\xB2\xDF", "ｱｲﾟ.trk"},
      {"sixty kanji fill the field", sixty, sixtyUtf8},
      {"cut inside a character", std::string("A").append(sixty),
       std::string("A").append(sixtyUtf8, 3)},
      {"lead byte before the blank", std::string(kanji).append("\x82 x"),
       "道.trk"},
      {"lead byte alone before the blank and a cut extension",
       std::string(116, 'a').append("\x82 x"), std::nullopt},
      {"lead byte before no trail byte", "\x81\x7F", std::nullopt},
      {"undefined 0x80", "A\x80", std::nullopt},
      {"undefined 0xA0", "\xA0", std::nullopt},
      {"undefined 0xFD", "\xFD", std::nullopt},
      {"undefined 0xFE", "\xFE", std::nullopt},
      {"undefined 0xFF", "A\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TrackFileOf(c.road), c.file);
  }
}

TEST(ComposeArcTitleTest, StemFoldersAndEightDigits) {
  struct Case {
    std::string name, folder, sub;
    std::int32_t number;
    std::string title;  // without trailing blanks
  };
  const Case cases[] = {
      {Name("ROUTE 1"), "5339", "533945", 1234, "ROUTE5339533945_00001234"},
      {Name("R"), "f", "s", 0, "Rfs_00000000"},
      {Name("R"), "f", "s", 99999999, "Rfs_99999999"},
      {Name(" x"), "f", "s", 5, "fs_00000005"},
      // The title's stem comes from the first 80 bytes only.
      {Name(std::string(85, 'a') + " b"), "", "", 1, std::string(80, 'a')},
      // Longer than 71 bytes together: cut to 80 after the digits are formed.
      {Name(std::string(60, 'a') + " b"), std::string(10, 'f'), "ss", 7,
       std::string(60, 'a') + std::string(10, 'f') + "ss_0000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    textio::TextField t = ComposeArcTitle(c.name, c.folder, c.sub, c.number);
    EXPECT_EQ(t.size(), 80u);
    EXPECT_EQ(t.TrimmedRight(), c.title);
  }
}

TEST(ComposeArcTitleTest, NumberThatDoesNotFitGivesAsterisksAndAnError) {
  for (std::int32_t n : {-5, 123456789}) {
    testing::internal::CaptureStderr();
    textio::TextField t = ComposeArcTitle(Name("R"), "f", "s", n);
    EXPECT_EQ(t.TrimmedRight(), "Rfs_********");
    EXPECT_EQ(testsupport::CapturedStderr(),
              "road2trk: error (63): output conversion error, unit -5, file "
              "Internal Formatted Write\r\n");
  }
}

}  // namespace
}  // namespace track
