#include "driver/road_attributes.h"

#include <gtest/gtest.h>

#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/channel.h"

namespace driver {
namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

std::string Trimmed(std::string_view name) {
  return std::string(textio::TextField(RoadNameLength, name).TrimmedRight());
}

class RoadAttributesTest : public ::testing::Test {
 protected:
  void Read(const std::string& bytes) {
    WriteFile(dir_ / "road.atr", bytes);
    textio::FileChannel channel(20);
    channel.OpenInput(dir_ / "road.atr");
    ASSERT_TRUE(ReadRoadAttributes(channel, attributes_));
    channel.Close();
  }
  ScratchFolder dir_;
  RoadAttributes attributes_;
};

TEST_F(RoadAttributesTest, HeaderDatumAndTable) {
  Read(
      "A B C 0 3 2 9 0 30000 -10000 0 0 0 0 0 0\r\n"
      "12,1001,1,National Route 1\r\n"
      "12,1001,1,Later Name\r\n"
      "12,7,1," +
      std::string(150, 'x') +
      "\r\n"
      "not read,8,1,Unread\r\n");
  EXPECT_EQ(attributes_.header.zone, 9);
  EXPECT_EQ(attributes_.header.originX, 30000.0);
  EXPECT_EQ(attributes_.header.originY, -10000.0);
  EXPECT_EQ(attributes_.datumText.TrimmedRight(), "JGD2000");
  const RoadNameTable& t = attributes_.table;
  ASSERT_EQ(t.count(), 3u);
  EXPECT_EQ(Trimmed(t.Name(t.FirstIndexOf(1001))), "National Route 1");
  // The name ends with byte 120 of the record: 120 - 7 bytes of the name.
  EXPECT_EQ(t.Name(t.FirstIndexOf(7)),
            std::string(113, 'x') + std::string(7, ' '));
  EXPECT_EQ(t.FirstIndexOf(8), 4u);
  EXPECT_EQ(Trimmed(t.Name(4)), "UNKNOWNROAD");
}

TEST_F(RoadAttributesTest, TableGrowsPastTenThousandAndIsRebuiltPerFile) {
  std::string bytes = "A B C 0 12000 0 1 0 0 0 0 0 0 0 0 0\n";
  for (int i = 0; i < 12000; ++i) {
    bytes += "r," + std::to_string(i) + ",1,N" + std::to_string(i) + "\n";
  }
  Read(bytes);
  EXPECT_EQ(attributes_.datumText.TrimmedRight(), "TOKYO");
  EXPECT_EQ(attributes_.table.count(), 12000u);
  EXPECT_EQ(
      Trimmed(attributes_.table.Name(attributes_.table.FirstIndexOf(11999))),
      "N11999");
  Read("A B C 0 0 0 1 0 0 0 0 0 0 0 0 0\n");
  EXPECT_EQ(attributes_.table.count(), 0u);
  EXPECT_EQ(attributes_.table.FirstIndexOf(11999), 1u);
  EXPECT_EQ(Trimmed(attributes_.table.Name(1)), "UNKNOWNROAD");
}

TEST_F(RoadAttributesTest, MalformedRecordsEndTheRun) {
  struct Case {
    const char* name;
    std::string records;
    int status;
  };
  const Case cases[] = {
      {"empty road-number field", "12,,1,Name\n", 24},
      {"blank selector after two commas", "12,1001,   \n", 24},
      {"text road number", "12,abc,1,Name\n", 59},
      {"text selector with two commas", "12,5,x\n", 59},
      {"fewer records than promised", "", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testsupport::CatchRunEnd([&] {
                Read("A B C 0 1 0 1 0 0 0 0 0 0 0 0 0\n" + c.records);
              }).status,
              c.status);
  }
}

// Read ahead of the run, the selector carried in from earlier files is not
// known: a record whose entry depends on it gives the reading up.
TEST_F(RoadAttributesTest, UnknownCarriedSelector) {
  struct Case {
    const char* name;
    std::string records;
    bool read;
    bool known;             // after the file
    std::int32_t selector;  // when known
    std::size_t count;
  };
  const Case cases[] = {
      {"supplied first", "x,1,1,A\nx,2,,B\n", true, true, 1, 2},
      {"supplied 0", "x,1,0,A\nx,2,,B\n", true, true, 0, 0},
      {"null with three commas", "x,1,,A\nx,2,1,B\n", false, false, 0, 0},
      {"null, record skipped", "x,1\nx,2,1,B\n", true, true, 1, 1},
      {"none supplied", "x,1\nno comma\n", true, false, 0, 0},
      {"supplied in a record of two commas", "x,1,0\nx,2,,B\n", true, true, 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "road.atr",
              "A B C 0 2 0 1 0 0 0 0 0 0 0 0 0\n" + c.records);
    textio::FileChannel channel(20);
    channel.OpenInput(dir_ / "road.atr");
    RoadAttributes attributes;
    attributes.selectorKnown = false;
    attributes.selector = 7;  // not to be used
    EXPECT_EQ(ReadRoadAttributes(channel, attributes), c.read);
    channel.Close();
    EXPECT_EQ(attributes.selectorKnown, c.known);
    if (!c.read) continue;
    if (c.known) {
      EXPECT_EQ(attributes.selector, c.selector);
    }
    EXPECT_EQ(attributes.table.count(), c.count);
  }
}

}  // namespace
}  // namespace driver
