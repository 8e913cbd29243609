#include "driver/convert_arcs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>

#include "driver/prepared_sub_folder.h"
#include "driver/road_attributes.h"
#include "support/test_support.h"
#include "textio/channel.h"
#include "textio/input_digest.h"
#include "track/track_file.h"
#include "trackformat/track_format.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// Track files are named in the working folder: the test works in a scratch
// one.
class InFolder {
 public:
  InFolder() : before_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~InFolder() { fs::current_path(before_); }
  const fs::path& path() const { return dir_.path(); }

 private:
  ScratchFolder dir_;
  fs::path before_;
};

// Two named roads on zone 9 (JGD2000), and arcs of both, of a road the
// table does not name (UNKNOWNROAD) and of the first road again.
constexpr char Attributes[] =
    "A B C 0 2 2 9 0 30000 -10000 0 0 0 0 0 0\r\n"
    "12,1001,1,Route1001\r\n"
    "12,7,1,Route7\r\n";
constexpr char Arcs[] =
    "A B C 0 4 1 9 0 0 0 0 0 0 0 0 0\r\n"
    "L R 1001 2\r\n"
    "10.5 -20\r\n"
    "2500.25 3100\r\n"
    "L R 7 3\r\n"
    "-1200 400.5\r\n"
    "-1210 410\r\n"
    "-1220 420.75\r\n"
    "L R 99 1\r\n"
    "0 0\r\n"
    "L R 1001 1\r\n"
    "12345.5 -6789.25\r\n";

RoadAttributes ReadAttributes(const fs::path& file) {
  textio::FileChannel channel(RoadFileUnit);
  channel.OpenInput(file.string());
  RoadAttributes attributes;
  EXPECT_TRUE(ReadRoadAttributes(channel, attributes));
  channel.Close();
  return attributes;
}

// Every file of `folder` by name, with its bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// One arc file through both sinks: the track files WriteNow writes in the
// run's order hold the bytes KeepForLater keeps for the same arcs, file by
// file in the order of the arcs.
TEST(ConvertArcsTest, BothSinksLayOutTheSameBytes) {
  ScratchFolder input;
  WriteFile(input / "road.atr", Attributes);
  WriteFile(input / "roadntwk.arc", Arcs);
  const RoadAttributes attributes = ReadAttributes(input / "road.atr");
  const geodesy::DatumShift noShift;

  InFolder output;
  std::uint64_t writtenOutside = 0;
  {
    track::TrackFiles files;
    WriteNow sink(files);
    std::string out;
    textio::FileChannel channel(RoadFileUnit);
    channel.OpenInput(input / "roadntwk.arc");
    EXPECT_TRUE(ConvertArcs(channel, attributes, "FOLDER", "SUB",
                            /*writesUnnamedRoads=*/true, noShift, sink, out,
                            writtenOutside));
    channel.Close();
    files.CloseAll();
  }
  const std::map<std::string, std::string> written = FilesIn(output.path());

  PreparedSubFolder prepared;
  FixedRoom room(1 << 16);
  prepared.segments.reserve(room.Bytes() + SegmentSlack);
  const std::atomic<bool> stop{false};
  {
    textio::InputDigest read;
    textio::FileChannel channel(RoadFileUnit);
    channel.DigestInto(&read);
    KeepForLater sink(prepared, room, stop, read);
    channel.OpenInput(input / "roadntwk.arc");
    EXPECT_TRUE(ConvertArcs(channel, attributes, "FOLDER", "SUB",
                            /*writesUnnamedRoads=*/true, noShift, sink,
                            prepared.segments, prepared.verticesOutsideGrid));
    channel.Close();
  }
  ASSERT_EQ(prepared.arcs.size(), 4u);
  std::map<std::string, std::string> kept;
  std::size_t start = 0;
  for (const PreparedSubFolder::Arc& arc : prepared.arcs) {
    std::string& file = kept[prepared.trackFileNames[arc.entry]];
    if (file.empty()) file = trackformat::FileHeader;
    file += prepared.segments.substr(start, arc.segmentEnd - start);
    start = arc.segmentEnd;
  }
  EXPECT_EQ(start, prepared.segments.size());

  ASSERT_EQ(written.size(), 3u);
  EXPECT_TRUE(written.contains("Route1001.trk"));
  EXPECT_TRUE(written.contains("Route7.trk"));
  EXPECT_TRUE(written.contains("UNKNOWNROAD.trk"));
  EXPECT_EQ(kept, written);
  EXPECT_EQ(prepared.verticesOutsideGrid, writtenOutside);
}

}  // namespace
}  // namespace driver
