// The datum options in whole runs: vertices of Tokyo-datum sub-folders move
// to WGS 84 by the three-parameter shift or the mesh grid, those of JGD2000
// sub-folders never move, and the grid file is read after the answer,
// before the lists, from where the program was started.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/whole_run.h"
#include "geodesy/datum_grid.h"
#include "geodesy/geocentric_translation.h"

namespace e2e {
namespace {

// Road A lies only in the Tokyo-datum sub-folder, road C only in the JGD2000
// one, road B in both; both sub-folders use zone 9 with the same plane
// coordinates, so their points are close.
TreeFiles MixedTree() {
  const std::string names = "x,1,1,A\r\nx,2,1,B\r\nx,3,1,C\r\n";
  const std::string arcs =
      "L R 1 2\r\n-1200 3400\r\n-1100 3500\r\n"
      "L R 2 3\r\n500 -800\r\n520 -790\r\n540 -780\r\n"
      "L R 3 1\r\n2000 2000\r\n";
  return {
      {"dir1.txt", "f\r\n"},
      {"f/dir2.txt", "tokyo\r\njgd\r\n"},
      {"f/tokyo/road/road.atr", Header(3, 0, 9) + names},
      {"f/tokyo/road/roadntwk.arc", Header(3, 0, 9) + arcs},
      {"f/jgd/road/road.atr", Header(3, 1, 9) + names},
      {"f/jgd/road/roadntwk.arc", Header(3, 1, 9) + arcs},
  };
}

struct Segment {
  std::string title;  // the "H  " line's 80 bytes
  std::vector<geodesy::GeoPoint> points;
  std::vector<std::string> lines;  // the vertex lines as written
};

// The segments of a track file ("T  N35.6111673 E133.7003114" lines).
std::vector<Segment> SegmentsOf(const std::string& text) {
  std::vector<Segment> segments;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.starts_with("H  ") && line != "H  COORDINATE SYSTEM" &&
        line != "H  R DATUM") {
      segments.push_back({line.substr(3), {}, {}});
    } else if (line.starts_with("T  N") && !segments.empty()) {
      const std::size_t east = line.find(" E");
      segments.back().points.push_back(
          {std::strtod(line.substr(4, east - 4).c_str(), nullptr),
           std::strtod(line.substr(east + 2).c_str(), nullptr)});
      segments.back().lines.push_back(line);
    }
  }
  return segments;
}

// A written Tokyo-datum point moved by the three-parameter translation.
geodesy::GeoPoint Translated(geodesy::GeoPoint tokyo) {
  static const geodesy::GeocentricTranslation translation =
      geodesy::GeocentricTranslation::TokyoToWgs84();
  return translation.Apply(tokyo);
}

bool FromTokyo(const Segment& s) {
  return s.title.find("ftokyo") != s.title.npos;
}

// Runs the tree started in `start` (its folder "data" holding the tree) with
// `options` before the folder.
RunSnapshot RunTree(const fs::path& work, std::vector<std::string> options) {
  const fs::path data = work / "data";
  fs::remove_all(data);
  for (const auto& [name, bytes] : MixedTree()) WriteFile(data / name, bytes);
  RunOptions run;
  run.arguments = std::move(options);
  run.arguments.push_back("data");
  RunResult r = RunConverter(ROAD2TRK_BINARY, work.string(), "0\n", run);
  RunSnapshot s;
  s.status = r.status;
  s.out = r.out;
  s.err = r.err;
  for (const auto& e : fs::directory_iterator(data)) {
    if (e.path().extension() == ".trk") {
      s.files[e.path().filename().string()] = ReadFile(e.path());
    }
  }
  return s;
}

// For each track file of `shifted`: the same segments as `plain`; those of
// the JGD2000 sub-folder byte for byte, those of the Tokyo one with each
// point at `expected` of the plain point, within `tolerance` degrees.
template <typename Expected>
void ExpectShifted(const RunSnapshot& plain, const RunSnapshot& shifted,
                   Expected expected, double tolerance,
                   const std::string& err = "") {
  ASSERT_EQ(shifted.status, 0) << shifted.err;
  EXPECT_EQ(shifted.out, plain.out);
  EXPECT_EQ(shifted.err, err);
  ASSERT_EQ(shifted.files.size(), 3u);
  int moved = 0;
  for (const auto& [name, text] : plain.files) {
    SCOPED_TRACE(name);
    ASSERT_EQ(shifted.files.count(name), 1u);
    const std::vector<Segment> a = SegmentsOf(text);
    const std::vector<Segment> b = SegmentsOf(shifted.files.at(name));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(a[k].title, b[k].title);
      ASSERT_EQ(a[k].points.size(), b[k].points.size());
      if (!FromTokyo(a[k])) {
        EXPECT_EQ(a[k].lines, b[k].lines);
        continue;
      }
      for (std::size_t v = 0; v < a[k].points.size(); ++v) {
        const geodesy::GeoPoint want = expected(a[k].points[v]);
        EXPECT_NEAR(b[k].points[v].latitude, want.latitude, tolerance);
        EXPECT_NEAR(b[k].points[v].longitude, want.longitude, tolerance);
        // A shift of hundreds of metres, not a rounding.
        EXPECT_GT(
            std::abs(b[k].points[v].latitude - a[k].points[v].latitude) +
                std::abs(b[k].points[v].longitude - a[k].points[v].longitude),
            1e-3);
        ++moved;
      }
    }
  }
  EXPECT_EQ(moved, 6);  // the six vertices of the Tokyo-datum sub-folder
}

// The grid file of a constant shift over the cells of `points` (Tokyo
// degrees), each cell with its four corners.
std::string ConstantGrid(const std::vector<geodesy::GeoPoint>& points,
                         double latitudeSeconds, double longitudeSeconds) {
  std::map<std::uint32_t, bool> codes;
  for (const geodesy::GeoPoint& p : points) {
    const auto i = static_cast<std::int32_t>(std::floor(p.latitude * 120));
    const auto j =
        static_cast<std::int32_t>(std::floor((p.longitude - 100) * 80));
    for (std::int32_t di : {0, 1}) {
      for (std::int32_t dj : {0, 1}) {
        codes[geodesy::CodeOfMesh({i + di, j + dj})] = true;
      }
    }
  }
  std::string text = "JGD2000-TokyoDatum Ver.2.1.2\r\nMeshCode dB dL\r\n";
  for (const auto& [code, unused] : codes) {
    text += std::to_string(code) + "   " + std::to_string(latitudeSeconds) +
            "   " + std::to_string(longitudeSeconds) + "\r\n";
  }
  return text;
}

TEST(DatumShiftTest, TokyoVerticesMoveAndJgd2000OnesNever) {
  ScratchFolder work;
  const RunSnapshot plain = RunTree(work.path(), {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, TokyoNotice(1, 2));

  // The written digits are rounded to 1e-7 degree on both sides.
  ExpectShifted(plain, RunTree(work.path(), {"--datum-shift", "helmert"}),
                Translated, 2e-7);
  ExpectShifted(plain,
                RunTree(work.path(), {"--threads=1", "--datum-shift=helmert"}),
                Translated, 2e-7);

  // A grid of a constant shift moves every point by exactly it; the grid
  // file is named from where the program was started, not from FOLDER.
  std::vector<geodesy::GeoPoint> tokyoPoints;
  for (const auto& [name, text] : plain.files) {
    for (const Segment& s : SegmentsOf(text)) {
      if (FromTokyo(s)) {
        tokyoPoints.insert(tokyoPoints.end(), s.points.begin(), s.points.end());
      }
    }
  }
  WriteFile(work.path() / "grid.par", ConstantGrid(tokyoPoints, 12.5, -9.0));
  ExpectShifted(
      plain, RunTree(work.path(), {"--datum-grid", "grid.par"}),
      [](geodesy::GeoPoint p) {
        return geodesy::GeoPoint{p.latitude + 12.5 / 3600,
                                 p.longitude - 9.0 / 3600};
      },
      2e-7);

  // Where the grid has no cell, the three-parameter shift is taken, and the
  // run says for how many vertices.
  WriteFile(work.path() / "far.par", "header\r\nheader\r\n01000001 0 0\r\n");
  ExpectShifted(plain, RunTree(work.path(), {"--datum-grid=far.par"}),
                Translated, 2e-7,
                "road2trk: 6 vertices lie outside the grid and got the "
                "three-parameter shift\r\n");
}

// Only vertices of arcs that are written count, whichever thread converted
// them: the Tokyo-datum sub-folder's unnamed road (three vertices) counts
// only when unnamed roads are written. A grid that cannot be right ends the
// run before the lists are read.
TEST(DatumShiftTest, VerticesOutsideTheGridAreCountedForWrittenArcs) {
  ScratchFolder work;
  TreeFiles tree = MixedTree();
  tree.push_back({"f/dir2.txt", "tokyo\r\njgd\r\ntokyo2\r\n"});
  tree.push_back({"f/tokyo2/road/road.atr", Header(1, 0, 9) + "x,1,1,A\r\n"});
  tree.push_back({"f/tokyo2/road/roadntwk.arc",
                  Header(2, 0, 9) + "L R 1 1\r\n0 0\r\nL R 9 3\r\n1 1\r\n"
                                    "2 2\r\n3 3\r\n"});
  for (const auto& [name, bytes] : tree) WriteFile(work.path() / name, bytes);
  WriteFile(work.path() / "far.par", "header\r\nheader\r\n01000001 0 0\r\n");
  WriteFile(work.path() / "absurd.par",
            "header\r\nheader\r\n01000001 0 0\r\n01000002 1E20 0\r\n");
  struct Case {
    const char* answer;
    const char* threads;
    int outside;  // 6 + 1 named, + 3 unnamed when written
  };
  for (const Case& c : {Case{"0\n", "1", 7}, Case{"0\n", "4", 7},
                        Case{"1\n", "1", 10}, Case{"1\n", "4", 10}}) {
    SCOPED_TRACE(std::string(c.answer) + " at " + c.threads);
    fs::path dir = work.path() / "run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(work.path() / "f", dir / "f", fs::copy_options::recursive);
    fs::copy(work.path() / "dir1.txt", dir / "dir1.txt");
    RunOptions run;
    run.threads = c.threads;
    run.arguments = {"--datum-grid", (work.path() / "far.par").string()};
    RunResult r = RunConverter(ROAD2TRK_BINARY, dir.string(), c.answer, run);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "road2trk: " + std::to_string(c.outside) +
                         " vertices lie outside the grid and got the "
                         "three-parameter shift\r\n");
  }
  RunOptions run;
  run.arguments = {"--datum-grid", "absurd.par"};
  RunResult r = RunConverter(ROAD2TRK_BINARY, work.path().string(), "1\n", run);
  EXPECT_EQ(r.status, 59);
  EXPECT_EQ(r.err,
            "road2trk: severe (59): free-form I/O syntax error, unit 12, "
            "file " +
                (work.path() / "absurd.par").lexically_normal().string() +
                "\r\nroad2trk: the failing record is line 4\r\n");
  for (const auto& e : fs::directory_iterator(work.path())) {
    EXPECT_NE(e.path().extension(), ".trk") << e.path();
  }
}

// A run that converted Tokyo-datum sub-folders without a shift ends its
// standard error with the notice, after any 63, the same at one thread and
// with workers; a sub-folder listed twice counts twice. A shift option, or
// --datum-shift none, leaves it out, and so does a run that ends on a severe
// diagnostic.
TEST(DatumShiftTest, UnshiftedTokyoDataSetsAreNoticedLast) {
  TreeFiles tree = MixedTree();
  tree[1].second = "tokyo\r\njgd\r\ntokyo\r\n";
  // Road C's vertex in the JGD2000 sub-folder is too far out for its field.
  tree[5].second = testsupport::ReplaceAll(tree[5].second, "L R 3 1\r\n2000",
                                           "L R 3 1\r\n1e9");
  ScratchFolder work;
  const fs::path data = work.path() / "data";
  for (const auto& [name, bytes] : tree) WriteFile(data / name, bytes);
  WriteFile(work.path() / "grid.par", "header\r\nheader\r\n53394611 1 1\r\n");
  const std::string wide =
      "road2trk: error (63): output conversion error, unit 30, file " +
      (fs::path("<dir>") / "C.trk").string() + "\r\n";
  struct Case {
    std::vector<std::string> options;
    const char* threads;
    bool notice;
  };
  const Case cases[] = {
      {{}, "1", true},
      {{}, "4", true},
      {{"--datum-shift", "none"}, "", false},
      {{"--datum-shift=helmert"}, "", false},
      {{"--datum-grid", "grid.par"}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + c.threads);
    for (const auto& e : fs::directory_iterator(data)) {
      if (e.path().extension() == ".trk" || testsupport::IsRunLog(e.path())) {
        fs::remove(e.path());
      }
    }
    RunOptions run;
    run.arguments = c.options;
    run.arguments.push_back("data");
    run.threads = c.threads;
    RunResult r =
        RunConverter(ROAD2TRK_BINARY, work.path().string(), "0\n", run);
    EXPECT_EQ(r.status, 0);
    const std::string err =
        testsupport::ReplaceAll(r.err, data.string(), "<dir>");
    if (c.options.empty() || c.options[0] != "--datum-grid") {
      EXPECT_EQ(err, wide + (c.notice ? TokyoNotice(2, 3) : ""));
    } else {
      // The grid's own lines aside.
      EXPECT_TRUE(err.starts_with(wide)) << err;
      EXPECT_EQ(err.find("Tokyo-datum"), std::string::npos) << err;
    }
  }

  // A run that ends on a severe diagnostic after Tokyo-datum data: 29. (The
  // log of the runs above goes: it would tell of their shifts.)
  fs::remove(data / testsupport::RunLogFileName);
  WriteFile(data / "f/dir2.txt", "tokyo\r\nmissing\r\n");
  RunOptions run;
  run.arguments = {"data"};
  RunResult r = RunConverter(ROAD2TRK_BINARY, work.path().string(), "0\n", run);
  EXPECT_EQ(r.status, 29);
  EXPECT_TRUE(r.err.starts_with("road2trk: severe (29)")) << r.err;
  EXPECT_EQ(r.err.find("Tokyo-datum"), std::string::npos) << r.err;
}

// The grid file is read after the answer and before dir1.txt: a missing one
// is reported on unit 12 though dir1.txt is missing too.
TEST(DatumShiftTest, GridFileIsReadAfterTheAnswerBeforeTheLists) {
  ScratchFolder work;
  fs::create_directories(work.path() / "data");
  RunOptions run;
  run.arguments = {"--datum-grid", "none.par", "data"};
  RunResult r = RunConverter(ROAD2TRK_BINARY, work.path().string(), "0\n", run);
  EXPECT_EQ(r.status, 29);
  const std::string first =
      "road2trk: severe (29): file not found, unit 12, file " +
      (work.path() / "none.par").lexically_normal().string();
  EXPECT_EQ(r.err.substr(0, first.size()), first) << r.err;
  // The question was asked first.
  EXPECT_NE(r.out, "");
  EXPECT_TRUE(fs::is_empty(work.path() / "data"));
}

}  // namespace
}  // namespace e2e
