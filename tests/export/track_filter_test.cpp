// --road and --bbox: in every format the export of a tree filtered is the
// export of a tree that holds just what the filter takes.
#include "export/track_filter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/trkexport/command_line.h"
#include "export/export_errors.h"
#include "export/sqlite_files.h"
#include "export_test_support.h"
#include "platform/platform.h"

namespace trkexport {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::TrackText;
using testsupport::WriteFile;

struct Outcome {
  int status;
  std::string err;
};

Outcome Export(const std::vector<std::string>& arguments) {
  testing::internal::CaptureStderr();
  int status = RunCommandLine(arguments);
  return {status, testing::internal::GetCapturedStderr()};
}

// The box of the cases below, and segments in it, on its edge and out of it.
constexpr char Box[] = "139.5,35.5,139.75,35.75";
const std::pair<std::string, std::vector<std::string>> Inside = {
    "IN_00000001",
    {"T  N35.0000000 E139.6000000", "T  N35.6000000 E139.6000000"}};
const std::pair<std::string, std::vector<std::string>> OnTheEdge = {
    "EDGE_00000002",
    {"T  N35.7500000 E139.7500000", "T  N36.0000000 E140.0000000"}};
const std::pair<std::string, std::vector<std::string>> Outside = {
    "OUT_00000003",
    {"T  N35.4999999 E139.6000000", "T  N35.6000000 E139.7500001"}};
const std::pair<std::string, std::vector<std::string>> FarOut = {
    "FAR_00000004", {"T  N-5.6000000 E-39.6000000"}};

// A tree of three roads, one named in full-width letters and digits.
void WriteTree(const fs::path& folder) {
  WriteFile(folder / fs::path(u8"ＲＯＵＴＥ１９.trk"),
            TrackText({Outside, OnTheEdge, FarOut}));
  WriteFile(folder / "Other.trk", TrackText({Inside}));
  WriteFile(folder / "Third.trk", TrackText({Outside}));
}

// A filter and the tree that holds what it takes.
struct FilterCase {
  const char* what;
  std::vector<std::string> options;
  void (*expected)(const fs::path& folder);
};
const FilterCase FilterCases[] = {
    {"a road by its name in half-width letters",
     {"--road", "ROUTE19"},
     [](const fs::path& f) {
       WriteFile(f / fs::path(u8"ＲＯＵＴＥ１９.trk"),
                 TrackText({Outside, OnTheEdge, FarOut}));
     }},
    {"two roads",
     {"--road", "Third", "--road", "ＲＯＵＴＥ19"},
     [](const fs::path& f) {
       WriteFile(f / fs::path(u8"ＲＯＵＴＥ１９.trk"),
                 TrackText({Outside, OnTheEdge, FarOut}));
       WriteFile(f / "Third.trk", TrackText({Outside}));
     }},
    {"a box: segments with a vertex in it or on its edge, whole",
     {"--bbox", Box},
     [](const fs::path& f) {
       WriteFile(f / fs::path(u8"ＲＯＵＴＥ１９.trk"), TrackText({OnTheEdge}));
       WriteFile(f / "Other.trk", TrackText({Inside}));
     }},
    {"a road and a box",
     {"--road", "Other", "--bbox", Box},
     [](const fs::path& f) {
       WriteFile(f / "Other.trk", TrackText({Inside}));
     }},
};

// The rows of the GeoPackage but the file each came from.
std::vector<std::string> GeoPackageRows(const std::string& path) {
  std::vector<std::string> rows;
  platform::OpenResult opened = platform::OpenInputByUtf8Name(path);
  EXPECT_EQ(opened.error, platform::SystemError::None);
  sqlite3* db = nullptr;
  EXPECT_EQ(OpenDatabaseFile(opened.file, false, &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db,
                               "SELECT road, number, title, hex(geom),"
                               " r.minx FROM road_segments"
                               " LEFT JOIN rtree_road_segments_geom r"
                               " ON r.id = fid ORDER BY fid",
                               -1, &s, nullptr),
            SQLITE_OK);
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < 5; ++c) {
      const unsigned char* text = sqlite3_column_text(s, c);
      row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      row += '|';
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  (void)platform::CloseFile(opened.file);
  return rows;
}

TEST(TrackFilterTest, EachFormatExportsWhatTheFilterTakes) {
  for (const FilterCase& c : FilterCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteTree(folder.path() / "tree");
    c.expected(folder.path() / "expected");
    for (const char* format :
         {"gpx", "geojson", "svg", "html", "kml", "gpkg"}) {
      SCOPED_TRACE(format);
      const std::string got = folder / (std::string("got.") + format);
      const std::string want = folder / (std::string("want.") + format);
      std::vector<std::string> arguments = {"--to", format, "-o", got};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      arguments.push_back(folder / "tree");
      Outcome o = Export(arguments);
      ASSERT_EQ(o.status, ExitSuccess) << o.err;
      EXPECT_EQ(o.err, "");
      ASSERT_EQ(
          Export({"--to", format, "-o", want, folder / "expected"}).status,
          ExitSuccess);
      if (std::string(format) == "gpkg") {
        EXPECT_EQ(GeoPackageRows(got), GeoPackageRows(want));
      } else {
        EXPECT_EQ(ReadFile(got), ReadFile(want));
      }
    }
  }
}

// Repeats are those of what the filter takes: a repeated segment out of
// the box is no repeat of the export.
TEST(TrackFilterTest, RepeatsAreCountedAfterTheFilter) {
  ScratchFolder folder;
  const std::string file = folder / "Twice.trk";
  WriteFile(file, TrackText({Outside, Inside, Outside}));
  const std::string out = folder / "out.gpx";
  Outcome o = Export({"--to", "gpx", "-o", out, file});
  EXPECT_EQ(o.status, ExitSuccess);
  EXPECT_EQ(o.err, "trkexport: " + file +
                       ": 1 of 3 segments repeat earlier ones (the same data "
                       "converted twice?)\n");
  o = Export({"--to", "gpx", "--bbox", Box, "-o", out, file});
  EXPECT_EQ(o.status, ExitSuccess);
  EXPECT_EQ(o.err, "");
}

TEST(TrackFilterTest, NothingToExportIsAFailureAndNoFile) {
  ScratchFolder folder;
  WriteTree(folder.path() / "tree");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--road", "ROUTE19", "--road", "国道１号"},
#ifdef _WIN32
       // Messages into a file or a pipe are code page 932 there.
       "trkexport: no track file for road '\x8D\x91\x93\xB9\x82P\x8D\x86'\n"},
#else
       "trkexport: no track file for road '国道１号'\n"},
#endif
      {{"--bbox", "0,0,1,1"}, "trkexport: nothing matches --road/--bbox\n"},
      {{"--road", "Third", "--bbox", Box},
       "trkexport: nothing matches --road/--bbox\n"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(message);
    std::vector<std::string> arguments = {"--to", "gpx", "-o",
                                          folder / "out.gpx"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(folder / "tree");
    Outcome o = Export(arguments);
    EXPECT_EQ(o.status, ExitFailure);
    EXPECT_EQ(o.err, message);
    EXPECT_FALSE(fs::exists(folder.path() / "out.gpx"));
  }
}

TEST(ParseBoundingBoxTest, FourDecimalsWestToEastSouthToNorth) {
  const std::optional<BoundingBox> box = ParseBoundingBox("-0.5,35,139.75,36.");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->west, -0.5);
  EXPECT_EQ(box->south, 35.0);
  EXPECT_EQ(box->east, 139.75);
  EXPECT_EQ(box->north, 36.0);
  for (const char* wrong :
       {"139,35,140", "139,35,140,36,1", "139,35,140,", "139, 35,140,36",
        "1e2,35,140,36", "140,35,139,36", "139,36,140,35", "139,-91,140,36",
        "-181,35,140,36", "139,35,140,x", ""}) {
    EXPECT_FALSE(ParseBoundingBox(wrong)) << wrong;
  }
}

}  // namespace
}  // namespace trkexport
