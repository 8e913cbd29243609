// The map folder: what -o names (a table of names, formats and what is
// there already), the folder written and replaced as a whole, and the plan
// that puts each segment into a data part.
#include "export/map_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/trkexport/command_line.h"
#include "export/export_errors.h"
#include "export/run_export.h"
#include "export_test_support.h"
#include "map/html_map.h"
#include "map/map_parts.h"

namespace trkexport {
namespace {

namespace fs = std::filesystem;
using platform::PathKind;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::TrackText;
using testsupport::WriteFile;

struct ChoiceCase {
  const char* name;
  std::optional<Format> asked;
  PathKind kind;
  bool ours;  // a folder with trkexport's index.html
  std::optional<Format> format;
  bool folder;
  const char* refusal;  // "" for none
};
const ChoiceCase ChoiceCases[] = {
    // Without --to: the extension, or a folder for a name without one.
    {"roads.gpx", {}, PathKind::Missing, false, Format::Gpx, false, ""},
    {"roads.HTML", {}, PathKind::File, false, Format::Html, false, ""},
    {"roads.txt", {}, PathKind::Missing, false, {}, false, ""},
    {"maps/roads", {}, PathKind::Missing, false, Format::Html, true, ""},
    {"roads/", {}, PathKind::Missing, false, Format::Html, true, ""},
    {"maps.v1/roads", {}, PathKind::Missing, false, Format::Html, true, ""},
    // A folder trkexport made, whatever its name, is made again.
    {"roads", {}, PathKind::Folder, true, Format::Html, true, ""},
    {"roads.v2", {}, PathKind::Folder, true, Format::Html, true, ""},
    {"roads.v2", Format::Html, PathKind::Folder, true, Format::Html, true, ""},
    // --to html: a folder for the same names; a page for a .html file.
    {"roads", Format::Html, PathKind::Missing, false, Format::Html, true, ""},
    {"page.html", Format::Html, PathKind::Missing, false, Format::Html, false,
     ""},
    // Another format asked: a file, as named.
    {"roads", Format::Gpx, PathKind::Missing, false, Format::Gpx, false, ""},
    {"roads/", Format::Kml, PathKind::Folder, false, Format::Kml, false, ""},
    // Any other folder or file where a map folder would go is refused.
    {"roads",
     {},
     PathKind::Folder,
     false,
     Format::Html,
     true,
     "-o roads: a folder trkexport did not make; give a new name"},
    {"roads.html", Format::Html, PathKind::Folder, false, Format::Html, true,
     "-o roads.html: a folder trkexport did not make; give a new name"},
    {"roads",
     {},
     PathKind::File,
     false,
     Format::Html,
     true,
     "-o roads: not a folder; give a new name for the map folder"},
};

TEST(ChooseOutputTest, NameFormatAndWhatIsThere) {
  for (const ChoiceCase& c : ChoiceCases) {
    SCOPED_TRACE(c.name);
    OutputChoice choice = ChooseOutput(c.name, c.asked, c.kind, c.ours);
    EXPECT_EQ(choice.format, c.format);
    EXPECT_EQ(choice.folder, c.folder);
    EXPECT_EQ(choice.refusal.value_or(""), c.refusal);
  }
}

struct Outcome {
  int status;
  std::string err;
};
Outcome Export(const std::vector<std::string>& arguments) {
  testing::internal::CaptureStderr();
  int status = RunCommandLine(arguments);
  return {status, testing::internal::GetCapturedStderr()};
}

// The names in `folder` and its sub-folders, relative to it.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(e.path(), folder).generic_string());
  }
  return names;
}

TEST(MapFolderTest, WrittenWholeAndMadeAgainButNoOtherFolder) {
  ScratchFolder folder;
  const fs::path scratch = folder.path();
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  WriteFile(tree / "Ekimae.trk",
            TrackText({{"Ekimae_00000001",
                        {"T  N35.0000000 E139.0000000",
                         "T  N35.0010000 E139.0010000"}}}));
  const fs::path map = scratch / "map";
  Outcome made = Export({"-o", map.string() + "/", tree.string()});
  ASSERT_EQ(made.status, ExitSuccess) << made.err;
  // A tree that fits on one page: index.html alone, marked, and nothing
  // left beside the folder.
  EXPECT_EQ(NamesIn(map), (std::set<std::string>{"index.html"}));
  EXPECT_TRUE(IsMapFolder(map.string()));
  EXPECT_EQ(NamesIn(scratch),
            (std::set<std::string>{"map", "map/index.html", "tree",
                                   "tree/Ekimae.trk"}));
  // Made again: the old folder's files go with it.
  WriteFile(map / "stale.txt", "left by hand");
  made = Export({"-o", map.string(), tree.string()});
  ASSERT_EQ(made.status, ExitSuccess) << made.err;
  EXPECT_EQ(NamesIn(map), (std::set<std::string>{"index.html"}));
  EXPECT_EQ(NamesIn(scratch).size(), 4u);

  // A folder of the user's, or one whose index.html is no map folder's
  // (a single page's), is left as it is.
  const fs::path own = scratch / "own";
  fs::create_directories(own);
  ASSERT_EQ(Export({"--to", "html", "-o", (own / "index.html").string(),
                    tree.string()})
                .status,
            ExitSuccess);
  EXPECT_FALSE(IsMapFolder(own.string()));
  Outcome refused = Export({"-o", own.string(), tree.string()});
  EXPECT_EQ(refused.status, ExitUsage);
  EXPECT_EQ(refused.err, "trkexport: -o " + own.string() +
                             ": a folder trkexport did not make; give a new "
                             "name (see trkexport --help)\n");
  EXPECT_EQ(NamesIn(own), (std::set<std::string>{"index.html"}));
  // A single page still goes to a file.
  EXPECT_EQ(
      Export({"-o", (scratch / "page.html").string(), tree.string()}).status,
      ExitSuccess);
  EXPECT_TRUE(fs::is_regular_file(scratch / "page.html"));
}

TEST(MapFolderTest, AboveThePageLimitEverySegmentIsInAPart) {
  // Two places far apart, each of 40 segments of 10 vertices: with a page
  // of 300 vertices the overview is thinned, and the parts hold every
  // segment, each once, by place.
  ScratchFolder folder;
  const fs::path scratch = folder.path();
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  auto place = [](double lat, double lon) {
    std::string text = testsupport::FileHeader;
    for (int s = 0; s < 40; ++s) {
      text += testsupport::Segment("R_00000001");
      for (int i = 0; i < 10; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "T  N%.7f E%.7f\r\n",
                      lat + 0.001 * s + 0.00001 * i * i, lon + 0.0005 * i);
        text += line;
      }
    }
    return text;
  };
  WriteFile(tree / "A.trk", place(35.0, 135.0));
  WriteFile(tree / "B.trk", place(43.0, 141.0));
  Options options;
  options.format = Format::Html;
  options.output = (scratch / "map").string();
  options.mapFolder = true;
  options.paths = {tree.string()};
  options.pageVertexLimit = 300;
  ASSERT_EQ(RunExport(options), ExitSuccess);
  const std::string index = ReadFile(scratch / "map" / "index.html");
  EXPECT_NE(index.find(maps::MapFolderMark), std::string::npos);
  EXPECT_NE(index.find("\"kept\":"), std::string::npos);
  EXPECT_EQ(index.find("\"tolerance\":null"), std::string::npos);
  // Each part's files: segment numbers and counts, each segment once.
  std::set<std::string> files = NamesIn(scratch / "map");
  std::vector<int> seen(80, 0);
  std::size_t vertices = 0;
  for (const std::string& name : files) {
    if (name.rfind("parts/", 0) != 0 || name == "parts") continue;
    const std::string text = ReadFile(scratch / "map" / name);
    ASSERT_EQ(text.rfind("road2trkPart(", 0), 0u) << name;
    for (std::size_t at = text.find("[[") + 1; text[at] == '[';) {
      int segment = 0, count = 0;
      ASSERT_EQ(std::sscanf(text.c_str() + at, "[%d,%d]", &segment, &count), 2);
      ASSERT_LT(segment, 80);
      ++seen[static_cast<std::size_t>(segment)];
      vertices += static_cast<std::size_t>(count);
      at = text.find(']', at) + 1;
      if (text[at] == ',') ++at;
    }
  }
  EXPECT_EQ(vertices, 800u);
  for (std::size_t s = 0; s < seen.size(); ++s) EXPECT_EQ(seen[s], 1) << s;
  // The parts index lists a box per part, the two places apart.
  EXPECT_NE(index.find("id=\"road2trk-parts\">[[35.0"), std::string::npos);
}

TEST(PartSurveyTest, PartsFollowPlacesAndHoldTheLimit) {
  // Segments of 100 vertices in a row of places 0.01 degree apart
  // eastwards (about 900 m): with 1,000 vertices a part, neighbours share
  // parts, each part holds at most the limit, and part numbers rise
  // eastwards within a tile row (Morton order).
  maps::PartSurvey survey;
  for (int s = 0; s < 64; ++s) {
    std::vector<maps::FixedPoint> line(100);
    for (int i = 0; i < 100; ++i) {
      line[static_cast<std::size_t>(i)] = {350000000 + i * 10,
                                           1390000000 + s * 100000 + i * 10};
    }
    survey.AddSegment(line);
  }
  maps::PartPlan plan = survey.Plan(1000);
  ASSERT_EQ(plan.partOfSegment.size(), 64u);
  ASSERT_GT(plan.partVertices.size(), 6u);
  for (std::uint64_t v : plan.partVertices) EXPECT_LE(v, 1000u);
  std::uint64_t segments = 0;
  for (std::uint64_t n : plan.partSegments) segments += n;
  EXPECT_EQ(segments, 64u);
  for (int s = 1; s < 64; ++s) {
    EXPECT_GE(plan.partOfSegment[static_cast<std::size_t>(s)],
              plan.partOfSegment[static_cast<std::size_t>(s - 1)]);
  }
  // A tile at the deepest zoom is never split, whatever it holds.
  maps::PartSurvey dense;
  std::vector<maps::FixedPoint> line(5000, {350000000, 1390000000});
  dense.AddSegment(line);
  dense.AddSegment(line);
  plan = dense.Plan(1000);
  EXPECT_EQ(plan.partVertices, (std::vector<std::uint64_t>{10000}));
}

}  // namespace
}  // namespace trkexport
