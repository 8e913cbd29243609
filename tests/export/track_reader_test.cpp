#include "export/track_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace trkexport {
namespace {

constexpr char Header[] =
    "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G "
    "WGS84\r\n";

// Writes down what a reader hands over: S<title> V<lat>,<lon> E.
class Recorder : public TrackVisitor {
 public:
  std::string log;
  void BeginSegment(std::string_view title) override {
    log += "S<";
    log += title;
    log += "> ";
  }
  void AddVertex(const VertexText& v) override {
    log += 'V';
    log += v.latitude;
    log += ',';
    log += v.longitude;
    log += ' ';
  }
  void EndSegment() override { log += "E "; }
};

// Feeds `text` line by line as ReadTrackFile cuts it, through a file.
std::optional<ReadFailure> Read(const std::string& text, Recorder& recorder) {
  testsupport::ScratchFolder folder;
  testsupport::WriteFile(folder.path() / "ROUTE.trk", text);
  return ReadTrackFile(folder / "ROUTE.trk", recorder);
}

std::string Title(const std::string& t) {
  return "H  " + t + std::string(80 - t.size(), ' ');
}

TEST(TrackReaderTest, ReadsSegmentsWithEitherLineEnd) {
  // CR LF and LF mixed, a segment without vertices, a last line ending in
  // LF alone.
  std::string text = std::string(Header) + "\r\n" +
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
  EXPECT_EQ(Read(Header, r), std::nullopt);
  EXPECT_EQ(r.log, "");
}

struct BadCase {
  const char* what;
  std::string text;
  std::uint64_t line;
  const char* message;
};

TEST(TrackReaderTest, ALineThatFitsNothingNamesItsLine) {
  std::string h = Header;
  std::string seg = "\r\n" + Title("R_1") + "\r\n\r\n";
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

TEST(TrackReaderTest, RangeEdgesAreVertices) {
  const char* lines[] = {"T  N90.0000000 E179.9999999",
                         "T  N-9.0000000 E-99.9999999",
                         "T  N 0.0000000 E  0.0000000"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    VertexText v;
    EXPECT_EQ(ParseVertexLine(line, v), VertexCheck::Valid);
  }
}

TEST(TrackReaderTest, LinesAcrossTheReadWindowAndOverlongLines) {
  // More than the 1 MiB window of vertex lines: every line arrives whole.
  std::string text = std::string(Header) + "\r\n" + Title("R") + "\r\n\r\n";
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
      Read(std::string(Header) + std::string(1 << 20, 'x'), r2);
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

}  // namespace
}  // namespace trkexport
