#include "trackformat/track_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "messages/language.h"
#include "support/test_support.h"
#include "support/track_file_bytes.h"
#include "trackformat/track_recorder.h"

namespace trackformat {
namespace {

using testsupport::FileHeader;
using testsupport::Recorder;

// Feeds `text` line by line as ReadTrackFile cuts it, through a file.
std::optional<ReadFailure> Read(const std::string& text,
                                TrackVisitor& visitor) {
  testsupport::ScratchFolder folder;
  testsupport::WriteFile(folder.path() / "ROUTE.trk", text);
  return ReadTrackFile(folder / "ROUTE.trk", visitor);
}

// The failure of a file whose last line lacks its end.
constexpr char CutLastLineMessage[] =
    "the last line is cut short (the file ends without CR LF)";

// The title line of `t`, without its line end.
std::string Title(const std::string& t) {
  const std::string segment = testsupport::Segment(t);
  return segment.substr(2, segment.size() - 6);
}

TEST(TrackReaderTest, ReadsTheSampleFile) {
  Recorder r;
  EXPECT_EQ(Read(testsupport::SampleTrackFile, r), std::nullopt);
  EXPECT_EQ(r.log, testsupport::SampleReading);
}

// Where each segment's title line begins, as repeated segments are read
// back from.
class OffsetRecorder : public Recorder {
 public:
  std::vector<std::uint64_t> offsets;
  void SegmentOffset(std::uint64_t offset) override {
    offsets.push_back(offset);
  }
};

TEST(TrackReaderTest, TellsWhereEachSegmentBegins) {
  const std::string sample = testsupport::SampleTrackFile;
  OffsetRecorder r;
  ASSERT_EQ(Read(sample, r), std::nullopt);
  EXPECT_EQ(r.offsets, testsupport::SampleSegmentOffsets);
  // The same across the reader's window: a segment far into a large file.
  std::string large = sample;
  const std::string body = sample.substr(std::string(FileHeader).size());
  while (large.size() < 3 * (1u << 20)) large += body;
  OffsetRecorder far;
  ASSERT_EQ(Read(large, far), std::nullopt);
  ASSERT_FALSE(far.offsets.empty());
  for (std::uint64_t offset : far.offsets) {
    ASSERT_EQ(large.compare(offset, 3, "H  "), 0) << offset;
  }
  EXPECT_EQ(far.offsets.back(), large.size() - body.size() +
                                    testsupport::SampleSegmentOffsets[2] -
                                    std::string(FileHeader).size());
}

TEST(TrackReaderTest, ReadsSegmentsWithEitherLineEnd) {
  // CR LF and LF mixed, a segment without vertices, a last line ending in
  // LF alone.
  std::string text = std::string(FileHeader) + "\r\n" +
                     Title("ROUTE5339533945_00001234") +
                     "\r\n\r\nT  N35.6812345 E139.7671234\r\nT  N 9.5000000 "
                     "E  0.0000001\n\n" +
                     Title("ROUTE_2") + "\n\n\n" + Title("ROUTE_3") +
                     "\r\n\r\nT  N-9.1234567 E-99.1234567\n";
  Recorder r;
  EXPECT_EQ(Read(text, r), std::nullopt);
  EXPECT_EQ(r.log,
            "S<ROUTE5339533945_00001234> V35.6812345,139.7671234 "
            "V9.5000000,0.0000001 E S<ROUTE_2> E S<ROUTE_3> "
            "V-9.1234567,-99.1234567 E ");
}

TEST(TrackReaderTest, HeaderAloneIsATrackWithoutSegments) {
  Recorder r;
  EXPECT_EQ(Read(FileHeader, r), std::nullopt);
  EXPECT_EQ(r.log, "");
}

struct BadCase {
  const char* what;
  std::string text;
  std::uint64_t line;
  const char* message;
};

TEST(TrackReaderTest, ALineThatFitsNothingNamesItsLine) {
  std::string h = FileHeader;
  std::string seg = testsupport::Segment("R_1");
  const BadCase cases[] = {
      {"empty file", "", 0, "empty file, not a track file"},
      {"other text", "hello\r\n", 1, "not a track file (no track file header)"},
      {"header cut", "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n", 2,
       "file ends inside its header"},
      {"wrong datum line", h.substr(0, h.size() - 12) + "M  G TOKYO\r\n", 5,
       "malformed track file header"},
      {"vertex before segment", h + "T  N35.0000000 E139.0000000\r\n", 6,
       "empty line expected before a segment"},
      {"no title", h + "\r\nT  N35.0000000 E139.0000000\r\n", 7,
       "segment title line expected"},
      {"no blank after title",
       h + "\r\n" + Title("R") + "\r\nT  N35.0000000 E139.0000000\r\n", 8,
       "empty line expected after a segment title"},
      {"ends after title", h + "\r\n" + Title("R") + "\r\n", 7,
       "file ends inside a segment header"},
      {"asterisks", h + seg + "T  N********** E139.0000000\r\n", 9,
       "malformed vertex line"},
      {"short line", h + seg + "T  N35.0 E139.0\r\n", 9,
       "malformed vertex line"},
      {"blank inside", h + seg + "T  N35.00 0000 E139.0000000\r\n", 9,
       "malformed vertex line"},
      {"leading zero", h + seg + "T  N05.0000000 E139.0000000\r\n", 9,
       "malformed vertex line"},
      {"west letter", h + seg + "T  N35.0000000 W139.0000000\r\n", 9,
       "malformed vertex line"},
      {"second vertex bad",
       h + seg + "T  N35.0000000 E139.0000000\r\nT  N35\r\n", 10,
       "malformed vertex line"},
      {"latitude over 90", h + seg + "T  N90.0000001 E139.0000000\r\n", 9,
       "vertex outside the range of latitude and longitude"},
      {"longitude 180", h + seg + "T  N35.0000000 E180.0000000\r\n", 9,
       "vertex outside the range of latitude and longitude"},
      // What a write stopped part-way leaves: the file, not a line, is bad.
      {"whole vertex without its end", h + seg + "T  N35.0000000 E139.0000000",
       0, CutLastLineMessage},
      {"CR without LF", h + seg + "T  N35.0000000 E139.0000000\r", 0,
       CutLastLineMessage},
      {"vertex cut", h + seg + "T  N35.0000000 E139.00", 0, CutLastLineMessage},
      {"title cut", h + "\r\nH  R_1   ", 0, CutLastLineMessage},
      {"header cut mid-line", "H  COORDINATE SYSTEM\r\nU  LAT", 0,
       CutLastLineMessage},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r;
    std::optional<ReadFailure> failure = Read(c.text, r);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->line, c.line);
    EXPECT_EQ(failure->message, c.message);
  }
}

TEST(TrackReaderTest, LinesAcrossTheReadWindowAndOverlongLines) {
  // More than the 1 MiB window of vertex lines: every line arrives whole.
  std::string text = std::string(FileHeader) + testsupport::Segment("R");
  constexpr int Count = 60000;
  for (int i = 0; i < Count; ++i) text += "T  N35.0000000 E139.0000000\r\n";
  Recorder r;
  ASSERT_EQ(Read(text, r), std::nullopt);
  std::size_t vertices = 0;
  for (std::size_t p = r.log.find("V35"); p != std::string::npos;
       p = r.log.find("V35", p + 1)) {
    ++vertices;
  }
  EXPECT_EQ(vertices, static_cast<std::size_t>(Count));

  // A line longer than half the window ends the read: memory stays bounded.
  Recorder r2;
  std::optional<ReadFailure> failure =
      Read(std::string(FileHeader) + std::string(1 << 20, 'x'), r2);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->line, 6u);
  EXPECT_EQ(failure->message, "line too long");
}

TEST(TrackReaderTest, MissingFileIsAFailureOfTheWholeFile) {
  Recorder r;
  testsupport::ScratchFolder folder;
  std::optional<ReadFailure> failure = ReadTrackFile(folder / "none.trk", r);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->line, 0u);
  EXPECT_EQ(failure->message.rfind("cannot open: ", 0), 0u);
}

// On a Japanese console the reader's words are Japanese; the system's reason
// inside them stays the system's.
TEST(TrackReaderTest, FailuresInTheConsolesLanguage) {
  Recorder r;
  testsupport::ScratchFolder folder;
  const std::string english =
      ReadTrackFile(folder / "none.trk", r).value_or(ReadFailure{}).message;
  ASSERT_TRUE(english.starts_with("cannot open: ")) << english;
  const std::string reason = english.substr(english.find(": ") + 2);
  EXPECT_FALSE(reason.empty());
  messages::SetConsoleLanguage(messages::Language::Japanese);
  EXPECT_EQ(
      ReadTrackFile(folder / "none.trk", r).value_or(ReadFailure{}).message,
      "開けません: " + reason);
  EXPECT_EQ(Read(std::string(FileHeader) + "\r\nH  R", r)
                .value_or(ReadFailure{})
                .message,
            "最後の行が途中で切れています（ファイルが CR LF "
            "で終わっていません）");
  messages::SetConsoleLanguage(messages::Language::English);
}

}  // namespace
}  // namespace trackformat
