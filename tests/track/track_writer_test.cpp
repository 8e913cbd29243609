#include "track/track_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "test_support.h"
#include "textio/channel.h"

namespace track {
namespace {

// The vertex lines laid out ahead of the run are WriteVertexLine's bytes;
// where a value does not fit, the line is left to WriteVertexLine (63).
TEST(TrackWriterTest, AppendedVertexLineIsTheWrittenOne) {
  const double inf = std::numeric_limits<double>::infinity();
  const geodesy::GeoPoint points[] = {{36.0, 139.8333333333},
                                      {35.00390625, 135.00000005},
                                      {-0.00000004, -0.00000004},
                                      {-0.00000005, -179.99999995},
                                      {99.99999995, 999.99999994},
                                      {999.99999995, 0.0},
                                      {-99.99999994, -999.9999999},
                                      {-999.9999999, 1.0},
                                      {0.0, -1000.0},
                                      {std::nan(""), 1.0},
                                      {1.0, inf},
                                      {45.123456749999, 143.22912045}};
  for (const geodesy::GeoPoint& p : points) {
    SCOPED_TRACE(std::to_string(p.latitude) + " " +
                 std::to_string(p.longitude));
    testsupport::ScratchFolder dir;
    textio::FileChannel file(30);
    file.CreateNew(dir / "line.trk");
    testing::internal::CaptureStderr();
    WriteVertexLine(file, p);
    std::string err = testsupport::CapturedStderr();
    file.Close();
    std::string written = testsupport::ReadFile(dir / "line.trk");
    std::string appended = "before";
    if (AppendVertexLine(appended, p)) {
      EXPECT_EQ(appended, "before" + written);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(appended, "before");
      EXPECT_NE(written.find('*'), std::string::npos);
      EXPECT_NE(err.find("error (63)"), std::string::npos);
    }
  }
}

// The title line laid out ahead of the run is WriteArcHeader's bytes, the
// title's bytes whatever they are.
TEST(TrackWriterTest, AppendedArcHeaderIsTheWrittenOne) {
  std::string title = "\x8c\xa7\x93\xb9 set02 4049001_00000012";
  title.resize(80, ' ');
  testsupport::ScratchFolder dir;
  textio::FileChannel file(30);
  file.CreateNew(dir / "title.trk");
  WriteArcHeader(file, title);
  file.Close();
  std::string appended = "before";
  AppendArcHeader(appended, title);
  EXPECT_EQ(appended, "before" + testsupport::ReadFile(dir / "title.trk"));
  EXPECT_EQ(appended.size(), 6 + 2 + 3 + 80 + 4);
}

}  // namespace
}  // namespace track
