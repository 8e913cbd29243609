#include "driver/arc_file.h"

#include <gtest/gtest.h>

#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"

namespace driver {
namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

// The record items outlive each read: a null value keeps what the previous
// record gave, for arcs and vertices alike, and the origin is added to every
// vertex read.
TEST(ArcFileTest, NullValuesKeepThePreviousRecordsValues) {
  ScratchFolder dir;
  WriteFile(dir / "roadntwk.arc",
            "A B C 0 3 1 9 0 0 0 0 0 0 0 0 0\r\n"
            "L R 7 2\r\n"
            "10.5 -20\r\n"
            ",4\r\n"
            "L R ,,1\r\n"
            ",,\r\n"
            "L R 8\r\n");  // cut short: the end of the arcs
  textio::FileChannel channel(20);
  channel.OpenInput(dir / "roadntwk.arc");
  ArcFile file(channel, 1000.0, -500.0);
  EXPECT_EQ(ReadArcFileHeader(file).recordCount, 3);

  std::optional<RoadArc> arc = ReadNextArc(file);
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->roadNumber, 7);
  EXPECT_EQ(arc->vertexCount, 2);
  geodesy::PlaneRectPoint p = ReadNextVertex(file);
  EXPECT_EQ(p.x, 1010.5);
  EXPECT_EQ(p.y, -520.0);
  p = ReadNextVertex(file);
  EXPECT_EQ(p.x, 1010.5);
  EXPECT_EQ(p.y, -496.0);

  arc = ReadNextArc(file);
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->roadNumber, 7);
  EXPECT_EQ(arc->vertexCount, 1);
  p = ReadNextVertex(file);
  EXPECT_EQ(p.x, 1010.5);
  EXPECT_EQ(p.y, -496.0);

  EXPECT_FALSE(ReadNextArc(file));
  EXPECT_EQ(file.items().arc.roadNumber, 8);
  EXPECT_EQ(file.items().arcText1.view().substr(0, 2), "L ");
  channel.Close();
}

TEST(ArcFileTest, VertexPastTheEndEndsTheRunWith24) {
  ScratchFolder dir;
  WriteFile(dir / "roadntwk.arc",
            "A B C 0 1 1 9 0 0 0 0 0 0 0 0 0\r\nL R 7 2\r\n1 2\r\n");
  textio::FileChannel channel(20);
  channel.OpenInput(dir / "roadntwk.arc");
  ArcFile file(channel, 0.0, 0.0);
  (void)ReadArcFileHeader(file);
  ASSERT_TRUE(ReadNextArc(file));
  (void)ReadNextVertex(file);
  const testsupport::EndedRun run =
      testsupport::CatchRunEnd([&] { (void)ReadNextVertex(file); });
  EXPECT_EQ(run.status, textio::EndOfFileDuringRead);
  EXPECT_FALSE(channel.IsOpen());
}

}  // namespace
}  // namespace driver
