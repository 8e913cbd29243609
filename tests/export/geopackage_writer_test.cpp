// The GeoPackage as SQLite reads it back: a sound database, the tables and
// rows the standard asks for, the geometries' bytes, and a spatial index
// whose boxes hold their features.
#include "export/geopackage_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/trkexport/command_line.h"
#include "export/export_errors.h"
#include "export/sqlite_files.h"
#include "export_test_support.h"
#include "platform/platform.h"

namespace trkexport {
namespace {

using testsupport::ScratchFolder;
using testsupport::TrackText;
using testsupport::WriteFile;

// A database file open for reading, closed with its connection; or a copy
// of one in memory, to change.
class Database {
 public:
  explicit Database(const std::string& path) {
    opened_ = platform::OpenInputByUtf8Name(path);
    if (opened_.error == platform::SystemError::None) {
      ownsFile_ = true;
      rc_ = OpenDatabaseFile(opened_.file, false, &db_);
    }
  }
  struct InMemory {};
  Database(const Database& from, InMemory) {
    rc_ = sqlite3_open(":memory:", &db_);
    if (rc_ != SQLITE_OK) return;
    sqlite3_backup* copy = sqlite3_backup_init(db_, "main", from.db_, "main");
    rc_ = copy == nullptr ? SQLITE_ERROR : sqlite3_backup_step(copy, -1);
    if (rc_ == SQLITE_DONE) rc_ = SQLITE_OK;
    sqlite3_backup_finish(copy);
  }
  ~Database() {
    sqlite3_close(db_);
    if (ownsFile_) (void)platform::CloseFile(opened_.file);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  bool Open() const { return db_ != nullptr && rc_ == SQLITE_OK; }
  void Execute(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "");
    }
    sqlite3_free(error);
  }
  // The rows of `sql`, each column as text ("NULL" for none); a blob
  // column's bytes as they are.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_NULL) {
          row.emplace_back("NULL");
        } else if (sqlite3_column_type(s, c) == SQLITE_BLOB) {
          const void* bytes = sqlite3_column_blob(s, c);
          row.emplace_back(
              static_cast<const char*>(bytes),
              static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
        } else {
          row.emplace_back(
              reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return rows;
  }
  std::string Value(const std::string& sql) const {
    auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? "(no row)" : rows[0][0];
  }

 private:
  platform::OpenResult opened_;
  bool ownsFile_ = false;
  sqlite3* db_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

struct Point {
  double x, y;
};
// A GeoPackage geometry, decoded: its header's srs_id and envelope, and the
// points of its WKB line string.
struct Geometry {
  bool valid = false;
  std::int32_t srsId = 0;
  double envelope[4] = {};  // minx, maxx, miny, maxy
  std::vector<Point> points;
};

template <typename T>
T Read(const std::string& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

Geometry Decode(const std::string& blob) {
  Geometry g;
  // "GP", version 0, flags: little-endian, envelope [minx, maxx, miny, maxy].
  if (blob.size() < 49 || blob.compare(0, 4, std::string("GP\0\3", 4)) != 0) {
    return g;
  }
  g.srsId = Read<std::int32_t>(blob, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    g.envelope[i] = Read<double>(blob, 8 + 8 * i);
  }
  // WKB: little-endian, LineString, its point count.
  if (blob[40] != 1 || Read<std::uint32_t>(blob, 41) != 2) return g;
  const auto n = Read<std::uint32_t>(blob, 45);
  if (blob.size() != 49 + 16 * std::size_t{n}) return g;
  for (std::uint32_t i = 0; i < n; ++i) {
    g.points.push_back(
        {Read<double>(blob, 49 + 16 * i), Read<double>(blob, 57 + 16 * i)});
  }
  g.valid = true;
  return g;
}

int ExportGeoPackage(const std::vector<std::string>& arguments) {
  testing::internal::CaptureStderr();
  int status = RunCommandLine(arguments);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  return status;
}

TEST(GeoPackageWriterTest, OneFeaturePerSegmentInAGeoPackageSQLiteFindsSound) {
  ScratchFolder folder;
  const std::string route = folder / "ROUTE 19.trk";
  const std::string other = folder / "Other.trk";
  WriteFile(
      route,
      TrackText({{"ROUTE 19 5339_00000019",
                  {"T  N35.0000000 E139.0000000", "T  N35.1234567 E138.9000001",
                   "T  N34.9999999 E139.2500000"}},
                 {"no number here", {"T  N36.5000000 E140.0000000"}},
                 {"ROUTE 19_0000001X", {}}}));
  WriteFile(other, TrackText({{"Other_12345678",
                               {"T  N-0.1000000 E -0.2000000",
                                "T  N 0.0000000 E  0.0000000"}}}));
  const std::string out = folder / "roads.gpkg";
  ASSERT_EQ(ExportGeoPackage({"--to", "gpkg", "-o", out, route, other}),
            ExitSuccess);

  Database db(out);
  ASSERT_TRUE(db.Open());
  EXPECT_EQ(db.Value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.Value("PRAGMA application_id"), "1196444487");  // "GPKG"
  EXPECT_EQ(db.Value("PRAGMA user_version"), "10300");
  EXPECT_EQ(
      db.Rows("SELECT srs_id, organization, organization_coordsys_id"
              " FROM gpkg_spatial_ref_sys ORDER BY srs_id"),
      (std::vector<std::vector<std::string>>{
          {"-1", "NONE", "-1"}, {"0", "NONE", "0"}, {"4326", "EPSG", "4326"}}));
  EXPECT_EQ(db.Rows("SELECT table_name, data_type, srs_id, min_x, min_y,"
                    " max_x, max_y FROM gpkg_contents"),
            (std::vector<std::vector<std::string>>{{"road_segments", "features",
                                                    "4326", "-0.2", "-0.1",
                                                    "140.0", "36.5"}}));
  EXPECT_EQ(db.Rows("SELECT * FROM gpkg_geometry_columns"),
            (std::vector<std::vector<std::string>>{
                {"road_segments", "geom", "LINESTRING", "4326", "0", "0"}}));
  EXPECT_EQ(db.Rows("SELECT table_name, column_name, extension_name, scope"
                    " FROM gpkg_extensions"),
            (std::vector<std::vector<std::string>>{
                {"road_segments", "geom", "gpkg_rtree_index", "write-only"}}));

  const auto rows = db.Rows(
      "SELECT road, number, title, file, geom FROM road_segments ORDER BY fid");
  ASSERT_EQ(rows.size(), 4u);
  struct Expected {
    std::vector<std::string> fields;
    std::vector<Point> points;  // none for a NULL geometry
  };
  const Expected expected[] = {
      {{"ROUTE 19", "19", "ROUTE 19 5339_00000019", route},
       {{139.0, 35.0}, {138.9000001, 35.1234567}, {139.25, 34.9999999}}},
      // One vertex: a line of that vertex twice.
      {{"ROUTE 19", "NULL", "no number here", route},
       {{140.0, 36.5}, {140.0, 36.5}}},
      {{"ROUTE 19", "NULL", "ROUTE 19_0000001X", route}, {}},
      {{"Other", "12345678", "Other_12345678", other},
       {{-0.2, -0.1}, {0.0, 0.0}}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    EXPECT_EQ(std::vector<std::string>(rows[i].begin(), rows[i].begin() + 4),
              e.fields);
    if (e.points.empty()) {
      EXPECT_EQ(rows[i][4], "NULL");
      continue;
    }
    Geometry g = Decode(rows[i][4]);
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(g.srsId, 4326);
    ASSERT_EQ(g.points.size(), e.points.size());
    double minX = e.points[0].x, maxX = minX, minY = e.points[0].y, maxY = minY;
    for (std::size_t p = 0; p < e.points.size(); ++p) {
      // The nearest doubles of the file's digits.
      EXPECT_EQ(g.points[p].x, e.points[p].x);
      EXPECT_EQ(g.points[p].y, e.points[p].y);
      minX = std::min(minX, e.points[p].x);
      maxX = std::max(maxX, e.points[p].x);
      minY = std::min(minY, e.points[p].y);
      maxY = std::max(maxY, e.points[p].y);
    }
    EXPECT_EQ(g.envelope[0], minX);
    EXPECT_EQ(g.envelope[1], maxX);
    EXPECT_EQ(g.envelope[2], minY);
    EXPECT_EQ(g.envelope[3], maxY);
  }
}

// The index's boxes are single-precision, rounded outwards by SQLite: each
// holds its feature's every point, and a window finds every feature that
// reaches into it.
TEST(GeoPackageWriterTest, TheSpatialIndexHoldsEveryFeatureAndFindsItsWindows) {
  ScratchFolder folder;
  // 60 segments of 5 to 25 vertices in a walk over Honshu, on three roads.
  std::vector<std::string> files;
  std::uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  long lat = 350000000, lon = 1380000000;  // 1e-7 degree
  for (const char* road : {"R1", "R2", "R3"}) {
    std::string text = testsupport::FileHeader;
    for (int s = 0; s < 20; ++s) {
      text += testsupport::Segment(std::string(road) + "_00000001");
      for (int v = 5 + next(21); v > 0; --v) {
        lat += next(2000001) - 1000000;
        lon += next(2000001) - 1000000;
        char line[64];
        std::snprintf(line, sizeof line, "T  N%ld.%07ld E%ld.%07ld\r\n",
                      lat / 10000000, lat % 10000000, lon / 10000000,
                      lon % 10000000);
        text += line;
      }
    }
    files.push_back(folder / (std::string(road) + ".trk"));
    WriteFile(files.back(), text);
  }
  const std::string out = folder / "walk.gpkg";
  std::vector<std::string> arguments = {"--to", "gpkg", "-o", out};
  arguments.insert(arguments.end(), files.begin(), files.end());
  ASSERT_EQ(ExportGeoPackage(arguments), ExitSuccess);

  Database db(out);
  ASSERT_TRUE(db.Open());
  EXPECT_EQ(db.Value("PRAGMA integrity_check"), "ok");
  struct Feature {
    Geometry g;
    double box[4];
  };
  std::vector<Feature> features;
  for (const auto& row :
       db.Rows("SELECT f.geom, r.minx, r.maxx, r.miny, r.maxy"
               " FROM road_segments f JOIN rtree_road_segments_geom r"
               " ON r.id = f.fid ORDER BY f.fid")) {
    Feature f{Decode(row[0]), {}};
    ASSERT_TRUE(f.g.valid);
    for (std::size_t i = 0; i < 4; ++i) f.box[i] = std::stod(row[1 + i]);
    for (const Point& p : f.g.points) {
      EXPECT_LE(f.box[0], p.x);
      EXPECT_GE(f.box[1], p.x);
      EXPECT_LE(f.box[2], p.y);
      EXPECT_GE(f.box[3], p.y);
    }
    features.push_back(f);
  }
  ASSERT_EQ(features.size(), 60u);
  EXPECT_EQ(db.Value("SELECT count(*) FROM rtree_road_segments_geom"), "60");
  EXPECT_EQ(db.Value("SELECT rtreecheck('rtree_road_segments_geom')"), "ok");

  // Windows of the walk's extent: its four quarters, a thin strip across
  // it, and a corner of one feature's box.
  double all[4] = {features[0].g.envelope[0], features[0].g.envelope[1],
                   features[0].g.envelope[2], features[0].g.envelope[3]};
  for (const Feature& f : features) {
    all[0] = std::min(all[0], f.g.envelope[0]);
    all[1] = std::max(all[1], f.g.envelope[1]);
    all[2] = std::min(all[2], f.g.envelope[2]);
    all[3] = std::max(all[3], f.g.envelope[3]);
  }
  const double midX = (all[0] + all[1]) / 2, midY = (all[2] + all[3]) / 2;
  const double* one = features[30].g.envelope;
  const std::vector<std::array<double, 4>> windows = {
      {all[0], midX, all[2], midY},
      {midX, all[1], all[2], midY},
      {all[0], midX, midY, all[3]},
      {midX, all[1], midY, all[3]},
      {all[0], all[1], midY, midY + 0.01},
      {one[0] - 0.01, one[0] + 0.01, one[2] - 0.01, one[2] + 0.01}};
  std::size_t everFound = 0;
  for (const auto& w : windows) {
    SCOPED_TRACE(std::to_string(w[0]) + " " + std::to_string(w[2]));
    std::set<std::size_t> found;
    char sql[256];
    std::snprintf(sql, sizeof sql,
                  "SELECT id FROM rtree_road_segments_geom WHERE maxx >= %.17g"
                  " AND minx <= %.17g AND maxy >= %.17g AND miny <= %.17g",
                  w[0], w[1], w[2], w[3]);
    for (const auto& row : db.Rows(sql)) {
      found.insert(static_cast<std::size_t>(std::stoul(row[0])) - 1);
    }
    std::set<std::size_t> reaching;
    for (std::size_t i = 0; i < features.size(); ++i) {
      const double* e = features[i].g.envelope;
      if (e[1] >= w[0] && e[0] <= w[1] && e[3] >= w[2] && e[2] <= w[3]) {
        reaching.insert(i);
      }
    }
    for (std::size_t i : reaching) EXPECT_TRUE(found.count(i)) << i;
    everFound += found.size();
    // What the rounding adds lies within single precision of the window.
    for (std::size_t i : found) {
      const double* e = features[i].g.envelope;
      EXPECT_TRUE(e[1] >= w[0] - 1e-4 && e[0] <= w[1] + 1e-4 &&
                  e[3] >= w[2] - 1e-4 && e[2] <= w[3] + 1e-4)
          << i;
    }
  }
  EXPECT_GT(everFound, features.size());  // the quarters overlap at edges
}

// The ids of the index's boxes that reach into each quarter of its extent,
// found through the tree and found by reading every box of a plain copy.
void ExpectTheTreeFindsItsQuarters(const Database& db) {
  db.Execute(
      "DROP TABLE IF EXISTS plain;"
      " CREATE TABLE plain AS SELECT * FROM rtree_road_segments_geom");
  const auto extent =
      db.Rows("SELECT min(minx), max(maxx), min(miny), max(maxy) FROM plain");
  ASSERT_EQ(extent.size(), 1u);
  if (extent[0][0] == "NULL") return;  // no boxes
  double e[4];
  for (std::size_t i = 0; i < 4; ++i) e[i] = std::stod(extent[0][i]);
  const double midX = (e[0] + e[1]) / 2, midY = (e[2] + e[3]) / 2;
  for (const std::array<double, 4>& w :
       std::vector<std::array<double, 4>>{{e[0], midX, e[2], midY},
                                          {midX, e[1], e[2], midY},
                                          {e[0], midX, midY, e[3]},
                                          {midX, e[1], midY, e[3]}}) {
    char where[256];
    std::snprintf(where, sizeof where,
                  " WHERE maxx >= %.17g AND minx <= %.17g AND maxy >= %.17g"
                  " AND miny <= %.17g ORDER BY id",
                  w[0], w[1], w[2], w[3]);
    EXPECT_EQ(
        db.Rows(std::string("SELECT id FROM rtree_road_segments_geom") + where),
        db.Rows(std::string("SELECT id FROM plain") + where))
        << where;
  }
}

// The index is written packed, straight into SQLite's R-tree tables: at
// sizes about a node's capacity (51 boxes with 16 KiB pages) and at three
// levels, SQLite's checks find it sound, its boxes are those SQLite's R-tree
// makes of the envelopes given one by one, its windows find what a read of
// every box finds, and SQLite goes on editing it soundly.
TEST(GeoPackageWriterTest, ThePackedIndexIsATreeSQLiteReadsAndEdits) {
  struct Size {
    int boxes;
    const char* rootDepth;  // the root node's first two bytes
  };
  for (const Size size : {Size{0, "0000"}, Size{1, "0000"}, Size{51, "0000"},
                          Size{52, "0001"}, Size{3000, "0002"}}) {
    SCOPED_TRACE(size.boxes);
    ScratchFolder folder;
    // A segment without vertices (no box), then one of two vertices for
    // each box, in a walk over Honshu.
    std::string text = testsupport::FileHeader;
    text += testsupport::Segment("R_00000001");
    std::uint32_t seed = 99;
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<long>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    long lat = 350000000, lon = 1380000000;  // 1e-7 degree
    for (int s = 0; s < size.boxes; ++s) {
      text += testsupport::Segment("R_00000001");
      for (int v = 0; v < 2; ++v) {
        lat += next(400001) - 200000;
        lon += next(400001) - 200000;
        char line[64];
        std::snprintf(line, sizeof line, "T  N%ld.%07ld E%ld.%07ld\r\n",
                      lat / 10000000, lat % 10000000, lon / 10000000,
                      lon % 10000000);
        text += line;
      }
    }
    const std::string file = folder / "R.trk";
    WriteFile(file, text);
    const std::string out = folder / "r.gpkg";
    ASSERT_EQ(ExportGeoPackage({"--to", "gpkg", "-o", out, file}), ExitSuccess);

    Database written(out);
    ASSERT_TRUE(written.Open());
    EXPECT_EQ(written.Value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(written.Value("SELECT rtreecheck('rtree_road_segments_geom')"),
              "ok");
    EXPECT_EQ(written.Value("SELECT hex(substr(data, 1, 2))"
                            " FROM rtree_road_segments_geom_node"
                            " WHERE nodeno = 1"),
              size.rootDepth);
    Database db(written, Database::InMemory{});
    ASSERT_TRUE(db.Open());
    db.Execute(
        "CREATE VIRTUAL TABLE own USING rtree(id, minx, maxx, miny,"
        " maxy)");
    for (const auto& row : db.Rows("SELECT fid, geom FROM road_segments"
                                   " WHERE geom NOT NULL")) {
      Geometry g = Decode(row[1]);
      ASSERT_TRUE(g.valid);
      char insert[256];
      std::snprintf(insert, sizeof insert,
                    "INSERT INTO own VALUES (%s, %.17g, %.17g, %.17g, %.17g)",
                    row[0].c_str(), g.envelope[0], g.envelope[1], g.envelope[2],
                    g.envelope[3]);
      db.Execute(insert);
    }
    EXPECT_EQ(db.Value("SELECT count(*) FROM rtree_road_segments_geom"),
              std::to_string(size.boxes));
    EXPECT_EQ(db.Rows("SELECT * FROM rtree_road_segments_geom ORDER BY id"),
              db.Rows("SELECT * FROM own ORDER BY id"));
    ExpectTheTreeFindsItsQuarters(db);

    // A third of the boxes deleted, the rest moved, as many added again.
    db.Execute(
        "DELETE FROM rtree_road_segments_geom WHERE id % 3 = 0;"
        " UPDATE rtree_road_segments_geom SET minx = minx + 0.25,"
        "  maxx = maxx + 0.25 WHERE id % 3 = 1;"
        " INSERT INTO rtree_road_segments_geom"
        "  SELECT id + 100000, miny - 0.5, maxy - 0.5, minx, maxx FROM own"
        "  WHERE id % 3 = 0");
    EXPECT_EQ(db.Value("SELECT rtreecheck('rtree_road_segments_geom')"), "ok");
    EXPECT_EQ(db.Value("SELECT count(*) FROM rtree_road_segments_geom"),
              std::to_string(size.boxes));
    ExpectTheTreeFindsItsQuarters(db);
  }
}

}  // namespace
}  // namespace trkexport
