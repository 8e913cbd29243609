#include "track/track_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/run_ended.h"
#include "support/test_support.h"
#include "textio/diagnostics.h"
#include "track/track_writer.h"
#include "trackformat/track_format.h"

namespace track {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchFolder;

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

// A segment of `lines` vertex-like lines, told apart by `tag`. (Appended
// piece by piece: "x" + std::to_string(n) draws a false -Wrestrict from
// GCC 12.)
std::string SegmentOf(int tag, int lines) {
  const std::string n = std::to_string(tag);
  std::string s = "\r\nH  arc ";
  s += n;
  s += "\r\n\r\n";
  for (int i = 0; i < lines; ++i) {
    s += "T  N";
    s += n;
    s += "\r\n";
  }
  return s;
}

std::string FileName(int road) {
  std::string name = std::to_string(road);
  name.insert(0, 1, 'R');
  name += ".trk";
  return name;
}

// Arcs of 20 roads in a scrambled order, some larger than a buffer: every
// file holds its header and its segments in the order of the arcs, however
// the buffers went out (full, over the budget, let go with the cache full).
TEST(TrackFilesTest, GatheredArcsKeepTheirOrderWithinTheBudget) {
  for (std::size_t capacity : {std::size_t{100}, std::size_t{3}}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    InFolder dir;
    constexpr std::size_t Budget = 8000;
    std::map<int, std::string> expected;
    std::size_t onDiskBeforeTheEnd = 0;
    std::size_t gatheredAtTheEnd = 0;
    {
      TrackFiles files(capacity, /*gatherBytes=*/1500, Budget);
      for (int arc = 0; arc < 400; ++arc) {
        const int road = (arc * 7 + arc / 13) % 20;
        const std::string segment = SegmentOf(arc, 2 + (arc * 11) % 60);
        OpenTrackFile(files, FileName(road));
        EndSegment(files, segment);
        std::string& bytes = expected[road];
        if (bytes.empty()) bytes = trackformat::FileHeader;
        bytes += segment;
        // Storage counts capacities: what is gathered is never more.
        ASSERT_LE(files.GatheredBytes(), Budget);
      }
      for (const auto& [road, bytes] : expected) {
        onDiskBeforeTheEnd += fs::file_size(dir.path() / FileName(road));
      }
      gatheredAtTheEnd = files.GatheredBytes();
      // More files than slots: a buffer that finds none free has the
      // fullest go out, never one on the heap beside the slots.
      EXPECT_LE(files.PeakHeldBytes(), Budget);
      EXPECT_GT(files.PeakHeldBytes(), Budget / 2);
      files.CloseAll();
      EXPECT_EQ(files.OpenCount(), 0u);
    }
    std::size_t total = 0;
    for (const auto& [road, bytes] : expected) {
      SCOPED_TRACE(FileName(road));
      EXPECT_TRUE(ReadFile(dir.path() / FileName(road)) == bytes);
      total += bytes.size();
    }
    // Some arcs had gone out before the end, and some were still gathered.
    EXPECT_GT(onDiskBeforeTheEnd, 20 * trackformat::FileHeader.size());
    EXPECT_GT(gatheredAtTheEnd, 0u);
    EXPECT_EQ(onDiskBeforeTheEnd + gatheredAtTheEnd, total);
  }
}

// A segment beyond MaxSegmentWrite goes in pieces, after the arcs its file
// has gathered; one ended inside by the run is left out, the gathered arcs
// of every file written.
TEST(TrackFilesTest, SegmentInPiecesFollowsTheGatheredArcs) {
  const std::string small = SegmentOf(1, 3);
  std::string piece = SegmentOf(2, 0);
  while (piece.size() < MaxSegmentWrite)
    piece += "T  N2.0000000 E3.0000000\r\n";
  const std::string last = "T  Nlast\r\n";
  for (bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "ended inside the large arc" : "whole");
    InFolder dir;
    testsupport::EndedRun run = testsupport::CatchRunEnd([&] {
      TrackFiles files;
      OpenTrackFile(files, "B.trk");
      EndSegment(files, small);
      OpenTrackFile(files, "A.trk");
      EndSegment(files, small);
      WriteSegmentPiece(files, piece);
      if (ended) {
        textio::FailRun(textio::ReadError,
                        textio::DiagnosticPlace{20, "roadntwk.arc"});
      }
      EndSegment(files, last);
      files.CloseAll();
    });
    const std::string gathered = std::string(trackformat::FileHeader) + small;
    EXPECT_EQ(run.status, ended ? textio::ReadError : testsupport::RunNotEnded);
    EXPECT_TRUE(ReadFile(dir.path() / "A.trk") ==
                (ended ? gathered : gathered + piece + last));
    EXPECT_EQ(ReadFile(dir.path() / "B.trk"), gathered);
  }
}

}  // namespace
}  // namespace track
