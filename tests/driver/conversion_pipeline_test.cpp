#include "driver/conversion_pipeline.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tree_support.h"
#include "trackformat/track_format.h"

namespace driver {
namespace {

namespace fs = std::filesystem;
using testsupport::Header;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// Road files are named from the working folder: the test works in a
// scratch one.
class InFolder {
 public:
  InFolder() : before_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~InFolder() { fs::current_path(before_); }
  const fs::path& path() const { return dir_.path(); }

 private:
  ScratchFolder dir_;
  fs::path before_;
};

// Sub-folder f/<sub> of one named road: `arcs` arcs of `vertices` each.
SubFolderWork MakeSubFolder(const fs::path& root, const std::string& sub,
                            int arcs, int vertices) {
  const fs::path road = root / "f" / sub / "road";
  WriteFile(road / "road.atr", Header(1, 1, 9) + "x,1,1,Road\r\n");
  std::string arc = Header(arcs, 1, 9);
  for (int a = 0; a < arcs; ++a) {
    arc += "L R 1 " + std::to_string(vertices) + "\r\n";
    for (int v = 0; v < vertices; ++v) {
      arc += std::to_string(v % 5000) + ".5 " + std::to_string(a) + "\r\n";
    }
  }
  WriteFile(road / "roadntwk.arc", arc);
  return {"f\\" + sub + "\\road\\road.atr",
          "f\\" + sub + "\\road\\roadntwk.arc",
          "f",
          sub,
          false,
          {}};
}

// Ten sub-folders a little larger than a share each (the budget over a
// window of 16), on 8 threads: only the sub-folders not yet taken keep
// their shares, and every worker borrows what its sub-folder needs beyond
// its own at once, whatever the order the workers come in (ten sub-folders
// of one and a half shares at most, and the budget of sixteen). None waits,
// and each sub-folder is converted once, by its worker: none is given up
// for the run to convert again.
TEST(ConversionPipelineTest, LargeSubFoldersOfAShortListAreConvertedOnce) {
  constexpr std::size_t Budget = std::size_t{16} << 20;
  constexpr int Window = 16;
  constexpr std::size_t Share = Budget / Window;
  static_assert(Share >= MinSegmentBytes);
  // 1.4 shares of vertex lines.
  constexpr int Arcs = 7;
  constexpr int Vertices =
      static_cast<int>(Share * 14 / 10 / trackformat::VertexLineBytes / Arcs);
  InFolder dir;
  std::vector<SubFolderWork> work;
  for (int s = 0; s < 10; ++s) {
    // (Not "s" + std::to_string(s): GCC 12 draws a false -Wrestrict.)
    std::string sub = std::to_string(s);
    sub.insert(0, 1, 's');
    work.push_back(MakeSubFolder(dir.path(), sub, Arcs, Vertices));
  }
  ConversionPipeline pipeline(8, Window, Budget);
  std::vector<std::shared_ptr<ConversionPipeline::Job>> jobs;
  for (const SubFolderWork& w : work) jobs.push_back(pipeline.Submit(w));
  for (const auto& job : jobs) {
    const PreparedSubFolder& prepared = pipeline.Await(*job);
    EXPECT_TRUE(prepared.ready);
    EXPECT_EQ(prepared.arcs.size(), std::size_t{Arcs});
    EXPECT_GT(prepared.segments.size(), Share);
    EXPECT_GE(pipeline.PeakHeldBytes(), prepared.segments.size());
    pipeline.Recycle(*job);
  }
  EXPECT_EQ(pipeline.GivenUp(), 0u);
  EXPECT_EQ(pipeline.Waits(), 0u);
  EXPECT_LE(pipeline.PeakHeldBytes(), Budget);
}

// Sub-folders of five shares among small ones, awaited and recycled in
// turn as the run does, the list read ahead as the window allows. A large
// one borrows what the small ones finished leave; those recycled meanwhile
// come back as spare buffers, and the sub-folders taken after them get
// what is left of the budget, not a share beyond it: the segment buffers
// never hold more than the budget, whichever sub-folders are given up.
TEST(ConversionPipelineTest, SegmentBuffersStayWithinTheBudget) {
  constexpr std::size_t Budget = std::size_t{8} << 20;
  constexpr int Window = 8;
  constexpr std::size_t Share = Budget / Window;
  static_assert(Share >= MinSegmentBytes);
  constexpr int BigVertices =
      static_cast<int>(Share * 5 / trackformat::VertexLineBytes / 4);
  InFolder dir;
  std::vector<SubFolderWork> work;
  for (int s = 0; s < 24; ++s) {
    std::string sub = std::to_string(s);
    sub.insert(0, 1, 's');
    work.push_back(s % 6 == 0 ? MakeSubFolder(dir.path(), sub, 4, BigVertices)
                              : MakeSubFolder(dir.path(), sub, 2, 800));
  }
  ConversionPipeline pipeline(4, Window, Budget);
  std::deque<std::shared_ptr<ConversionPipeline::Job>> ahead;
  std::size_t next = 0;
  int ready = 0;
  for (;;) {
    while (next < work.size() && ahead.size() < std::size_t{Window}) {
      ahead.push_back(pipeline.Submit(work[next++]));
    }
    if (ahead.empty()) break;
    if (pipeline.Await(*ahead.front()).ready) ++ready;
    pipeline.Recycle(*ahead.front());
    ahead.pop_front();
  }
  EXPECT_LE(pipeline.PeakHeldBytes(), Budget);
  // The budget was used: a large sub-folder was converted ahead.
  EXPECT_GT(pipeline.PeakHeldBytes(), 4 * Share);
  EXPECT_EQ(pipeline.GivenUp(), 24u - static_cast<unsigned>(ready));
}

}  // namespace
}  // namespace driver
