#include "track/track_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/test_support.h"
#include "support/track_file_bytes.h"
#include "textio/diagnostics.h"

namespace track {
namespace {

struct VertexCase {
  const char* name;
  geodesy::GeoPoint point;
  const char* line;  // without its CR LF
  bool reported;     // 63 follows the line
};

const double Inf = std::numeric_limits<double>::infinity();
const VertexCase VertexCases[] = {
    {"one digit short in both fields",
     {36.0, 139.8333333333},
     "T  N36.0000000 E139.8333333",
     false},
    // 35 + 1/256 and 135 + 1/256 are exact: a tie, rounded away from zero.
    {"ties", {35.00390625, 135.00390625}, "T  N35.0039063 E135.0039063", false},
    {"negative values rounding to zero",
     {-0.00000004, -0.00000004},
     "T  N 0.0000000 E  0.0000000",
     false},
    {"a zero integer part", {0.5, -0.5}, "T  N 0.5000000 E -0.5000000", false},
    {"fields exactly full",
     {-9.5, -99.5},
     "T  N-9.5000000 E-99.5000000",
     false},
    {"fields exactly full, positive",
     {99.5, 999.5},
     "T  N99.5000000 E999.5000000",
     false},
    {"fields one over", {100.0, 1000.0}, "T  N********** E***********", true},
    {"negative fields one over",
     {-99.9999999, -999.9999999},
     "T  N********** E***********",
     true},
    {"NaN latitude", {std::nan(""), 1.0}, "T  N********** E  1.0000000", true},
    {"infinite longitude", {1.0, Inf}, "T  N 1.0000000 E***********", true},
    {"both overflow, one report",
     {std::nan(""), -Inf},
     "T  N********** E***********",
     true},
    // Rounded on the exact binary values: -0.00000005 is
    // -4.99999999999999977e-8, -179.99999995 is -179.99999994999998...,
    // 99.99999995 is 99.9999999500000029..., 999.99999994 is
    // 999.99999993999995..., 999.99999995 is 999.99999994999996...,
    // 45.123456749999 is 45.12345674999900..., 143.22912045 is
    // 143.22912045000001..., 135.00000005 is 135.00000005000001...
    {"just below a tie",
     {-0.00000005, -179.99999995},
     "T  N 0.0000000 E***********",
     true},
    {"just above a tie",
     {99.99999995, 999.99999994},
     "T  N********** E999.9999999",
     true},
    {"wide latitude", {999.99999995, 0.0}, "T  N********** E  0.0000000", true},
    {"wide negative latitude",
     {-999.9999999, 1.0},
     "T  N********** E  1.0000000",
     true},
    {"wide negative longitude",
     {0.0, -1000.0},
     "T  N 0.0000000 E***********",
     true},
    {"below and above a tie",
     {45.123456749999, 143.22912045},
     "T  N45.1234567 E143.2291205",
     false},
    {"a tie and just above one",
     {35.00390625, 135.00000005},
     "T  N35.0039063 E135.0000001",
     false},
};

TEST(TrackWriterTest, VertexLinesExactBytes) {
  const textio::DiagnosticPlace place{30, "ROUTE.trk", /*isFile=*/false};
  for (const VertexCase& c : VertexCases) {
    SCOPED_TRACE(c.name);
    std::string out = "before";
    testing::internal::CaptureStderr();
    AppendVertexLine(out, c.point, place);
    std::string err = testsupport::CapturedStderr();
    EXPECT_EQ(out, std::string("before") + c.line + "\r\n");
    // The run's closing summary counts vertex lines by this width.
    EXPECT_EQ(out.size(), 6 + trackformat::VertexLineBytes);
    EXPECT_EQ(err, c.reported ? "road2trk: error (63): output conversion "
                                "error, unit 30, file ROUTE.trk\r\n"
                              : "");
  }
}

// A whole file: the header, then each segment's header and vertex lines,
// byte for byte as the sample written out by hand. The title's bytes go as
// they are, code page 932 and trailing blanks included.
TEST(TrackWriterTest, WritesTheSampleFile) {
  const textio::DiagnosticPlace place{30, "ROUTE.trk", /*isFile=*/false};
  std::string out(trackformat::FileHeader);
  for (const testsupport::SampleSegment& segment :
       testsupport::SampleSegments) {
    std::string title = segment.title;
    title.resize(80, ' ');
    const std::size_t before = out.size();
    AppendArcHeader(out, title);
    // The run's closing summary counts vertex lines by these widths.
    EXPECT_EQ(out.size() - before, trackformat::SegmentHeaderBytes);
    for (const testsupport::SampleVertex& v : segment.vertices) {
      AppendVertexLine(out, {v.latitude, v.longitude}, place);
    }
  }
  EXPECT_EQ(out, testsupport::SampleTrackFile);
}

}  // namespace
}  // namespace track
