#include "export/geopackage_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "export/export_errors.h"
#include "export/road_name.h"
#include "export/sqlite_files.h"
#include "map/map_numbers.h"
#include "messages/trkexport_text.h"
#include "trackformat/track_format.h"

namespace trkexport {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the geometry is written as the processor holds its numbers");

// The GeoPackage binary header (the standard's clause 2.1.3): "GP", version
// 0 (1.0), flags, the srs_id, then the envelope [minx, maxx, miny, maxy].
// Flags 0x03: little-endian numbers, an envelope of those four values, a
// geometry neither empty nor of an extension.
constexpr unsigned char HeaderStart[] = {'G', 'P', 0, 0x03};
constexpr std::int32_t SrsId = 4326;
constexpr std::size_t EnvelopeAt = 8;
constexpr std::size_t WkbAt = EnvelopeAt + 4 * sizeof(double);
// WKB: byte order 1 (little-endian), type 2 (LineString), the point count.
constexpr std::size_t PointCountAt = WkbAt + 5;
constexpr std::size_t PointsAt = PointCountAt + 4;

// The nearest double of a vertex's digits (an optional minus, digits, an
// optional point and digits): the digits as a whole number over a power of
// ten, both exact in a double, so that the one division, correctly rounded,
// gives the nearest double of the decimal. Longer digits than a double
// holds exactly go to the library. The digits before the point and those
// after are read apart and joined, two short chains of multiplications
// rather than one long one.
double Degrees(std::string_view digits) {
  static constexpr std::uint64_t WholePowers[] = {
      1,       10,       100,       1000,       10000,      100000,
      1000000, 10000000, 100000000, 1000000000, 10000000000};
  static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5,
                                           1e6, 1e7, 1e8, 1e9, 1e10};
  const char* p = digits.data();
  const char* const end = p + digits.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  const char* const start = p;
  std::uint64_t units = 0;
  for (; p != end && *p != '.'; ++p) {
    units = units * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  const auto whole = static_cast<std::size_t>(p - start);
  std::uint64_t fraction = 0;
  std::size_t decimals = 0;
  if (p != end) {
    const char* const point = p++;
    for (; p != end; ++p) {
      fraction = fraction * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    decimals = static_cast<std::size_t>(p - point - 1);
  }
  if (whole + decimals > 15 || decimals > 10) return maps::DegreesOf(digits);
  const double value =
      static_cast<double>(units * WholePowers[decimals] + fraction) /
      PowersOfTen[decimals];
  return negative ? -value : value;
}

template <typename T>
void Put(std::vector<unsigned char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}
template <typename T>
void Append(std::vector<unsigned char>& bytes, T value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof value);
  Put(bytes, at, value);
}

// SQLite's rounding of an R-tree coordinate to single precision: downwards
// for a box's minimum, upwards for its maximum (the R-tree module's
// rtreeValueDown and rtreeValueUp). The nearest float, unless it lies on the
// wrong side; then the value scaled by one part in 2^23 towards or away from
// zero, and that rounded to the nearest float.
constexpr double TowardsZero = 1.0 - 1.0 / 8388608.0;
constexpr double AwayFromZero = 1.0 + 1.0 / 8388608.0;
float Downwards(double d) {
  float f = static_cast<float>(d);
  if (f > d) f = static_cast<float>(d * (d < 0 ? AwayFromZero : TowardsZero));
  return f;
}
float Upwards(double d) {
  float f = static_cast<float>(d);
  if (f < d) f = static_cast<float>(d * (d < 0 ? TowardsZero : AwayFromZero));
  return f;
}

// An R-tree node as SQLite stores it in the _node table, all numbers
// big-endian: 2 bytes unused but in the root, where they hold the tree's
// depth (0: the root is a leaf); 2 bytes the number of cells; the cells, each
// an 8-byte id (a leaf's: the feature's row id; else the child node's number)
// and the box's four single-precision coordinates, minx, maxx, miny, maxy;
// zeros to the node's size.
constexpr std::size_t CellSize = 8 + 4 * 4;
void PutBigEndian(unsigned char* at, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    at[i] = static_cast<unsigned char>(value & 0xff);
    value >>= 8;
  }
}
template <typename Cell>
void FillNode(std::vector<unsigned char>& node, int depth, const Cell* cells,
              std::size_t count) {
  std::fill(node.begin(), node.end(), 0);
  PutBigEndian(node.data(), static_cast<std::uint64_t>(depth), 2);
  PutBigEndian(node.data() + 2, count, 2);
  unsigned char* at = node.data() + 4;
  for (std::size_t c = 0; c < count; ++c, at += CellSize) {
    PutBigEndian(at, static_cast<std::uint64_t>(cells[c].id), 8);
    for (int i = 0; i < 4; ++i) {
      PutBigEndian(at + 8 + 4 * i,
                   std::bit_cast<std::uint32_t>(cells[c].box[i]), 4);
    }
  }
}

// Sort-tile-recursive order (Leutenegger, Lopez and Edgington, "STR: A
// Simple and Efficient Algorithm for R-Tree Packing", 1997): the cells sorted
// by their centres' x, cut into vertical slices of as many nodes as there
// are slices, each slice sorted by the centres' y. Runs of `perNode` cells
// then make nodes each over a small tile of the plane. The centres are
// compared doubled (min + max), in double, which holds the sums of two
// floats exactly.
template <typename Cell>
void SortTiles(std::vector<Cell>& cells, std::size_t perNode) {
  const std::size_t nodes = (cells.size() + perNode - 1) / perNode;
  std::size_t slices = 1;
  while (slices * slices < nodes) ++slices;
  const std::size_t perSlice = slices * perNode;
  auto byX = [](const Cell& a, const Cell& b) {
    return double{a.box[0]} + a.box[1] < double{b.box[0]} + b.box[1];
  };
  auto byY = [](const Cell& a, const Cell& b) {
    return double{a.box[2]} + a.box[3] < double{b.box[2]} + b.box[3];
  };
  std::sort(cells.begin(), cells.end(), byX);
  for (std::size_t at = 0; at < cells.size(); at += perSlice) {
    std::sort(cells.begin() + static_cast<std::ptrdiff_t>(at),
              cells.begin() + static_cast<std::ptrdiff_t>(
                                  std::min(cells.size(), at + perSlice)),
              byY);
  }
}

// A statement finalized when it goes out of scope.
struct Statement {
  sqlite3_stmt* get = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(get); }
};

// The tables every GeoPackage holds, the three reference systems it must
// define (the standard's Annex C and table 5), and the feature table with
// its spatial index (Annex F.3). The definition of EPSG:4326 is the EPSG
// registry's, in OGC WKT 1.
constexpr char Schema[] =
    "CREATE TABLE gpkg_spatial_ref_sys ("
    " srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY,"
    " organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL,"
    " definition TEXT NOT NULL, description TEXT);"
    "INSERT INTO gpkg_spatial_ref_sys VALUES"
    " ('Undefined Cartesian SRS', -1, 'NONE', -1, 'undefined',"
    "  'undefined Cartesian coordinate reference system'),"
    " ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined',"
    "  'undefined geographic coordinate reference system'),"
    " ('WGS 84 geodetic', 4326, 'EPSG', 4326,"
    "  'GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\","
    "0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
    "AUTHORITY[\"EPSG\",\"4326\"]]',"
    "  'longitude/latitude coordinates in decimal degrees on the WGS 84"
    " spheroid');"
    "CREATE TABLE gpkg_contents ("
    " table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL,"
    " identifier TEXT UNIQUE, description TEXT DEFAULT '',"
    " last_change DATETIME NOT NULL"
    "  DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),"
    " min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,"
    " CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id)"
    "  REFERENCES gpkg_spatial_ref_sys(srs_id));"
    "CREATE TABLE gpkg_geometry_columns ("
    " table_name TEXT NOT NULL, column_name TEXT NOT NULL,"
    " geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL,"
    " z TINYINT NOT NULL, m TINYINT NOT NULL,"
    " CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),"
    " CONSTRAINT uk_gc_table_name UNIQUE (table_name),"
    " CONSTRAINT fk_gc_tn FOREIGN KEY (table_name)"
    "  REFERENCES gpkg_contents(table_name),"
    " CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id)"
    "  REFERENCES gpkg_spatial_ref_sys (srs_id));"
    "CREATE TABLE gpkg_extensions ("
    " table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL,"
    " definition TEXT NOT NULL, scope TEXT NOT NULL,"
    " CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));"
    "CREATE TABLE road_segments ("
    " fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, geom LINESTRING,"
    " road TEXT NOT NULL, number MEDIUMINT, title TEXT NOT NULL,"
    " file TEXT NOT NULL);"
    "INSERT INTO gpkg_contents (table_name, data_type, identifier,"
    " description, srs_id) VALUES ('road_segments', 'features',"
    " 'road_segments', 'road tracks, one feature per segment', 4326);"
    "INSERT INTO gpkg_geometry_columns VALUES"
    " ('road_segments', 'geom', 'LINESTRING', 4326, 0, 0);"
    "CREATE VIRTUAL TABLE rtree_road_segments_geom"
    " USING rtree(id, minx, maxx, miny, maxy);"
    "INSERT INTO gpkg_extensions VALUES ('road_segments', 'geom',"
    " 'gpkg_rtree_index', 'http://www.geopackage.org/spec/#extension_rtree',"
    " 'write-only');";

// The triggers that keep the index in step with later edits of the table
// (Annex F.3). They call functions that GIS programs define (ST_MinX and
// the like): they are made after the rows and the index, which is written
// directly.
constexpr char IndexTriggers[] =
    "CREATE TRIGGER rtree_road_segments_geom_insert"
    " AFTER INSERT ON road_segments"
    " WHEN (new.geom NOT NULL AND NOT ST_IsEmpty(NEW.geom))"
    " BEGIN INSERT OR REPLACE INTO rtree_road_segments_geom VALUES ("
    " NEW.fid, ST_MinX(NEW.geom), ST_MaxX(NEW.geom),"
    " ST_MinY(NEW.geom), ST_MaxY(NEW.geom)); END;"
    "CREATE TRIGGER rtree_road_segments_geom_update1"
    " AFTER UPDATE OF geom ON road_segments"
    " WHEN OLD.fid = NEW.fid AND"
    " (NEW.geom NOTNULL AND NOT ST_IsEmpty(NEW.geom))"
    " BEGIN INSERT OR REPLACE INTO rtree_road_segments_geom VALUES ("
    " NEW.fid, ST_MinX(NEW.geom), ST_MaxX(NEW.geom),"
    " ST_MinY(NEW.geom), ST_MaxY(NEW.geom)); END;"
    "CREATE TRIGGER rtree_road_segments_geom_update2"
    " AFTER UPDATE OF geom ON road_segments"
    " WHEN OLD.fid = NEW.fid AND (NEW.geom ISNULL OR ST_IsEmpty(NEW.geom))"
    " BEGIN DELETE FROM rtree_road_segments_geom WHERE id = OLD.fid; END;"
    "CREATE TRIGGER rtree_road_segments_geom_update3"
    " AFTER UPDATE ON road_segments"
    " WHEN OLD.fid != NEW.fid AND"
    " (NEW.geom NOTNULL AND NOT ST_IsEmpty(NEW.geom))"
    " BEGIN DELETE FROM rtree_road_segments_geom WHERE id = OLD.fid;"
    " INSERT OR REPLACE INTO rtree_road_segments_geom VALUES ("
    " NEW.fid, ST_MinX(NEW.geom), ST_MaxX(NEW.geom),"
    " ST_MinY(NEW.geom), ST_MaxY(NEW.geom)); END;"
    "CREATE TRIGGER rtree_road_segments_geom_update4"
    " AFTER UPDATE ON road_segments"
    " WHEN OLD.fid != NEW.fid AND (NEW.geom ISNULL OR ST_IsEmpty(NEW.geom))"
    " BEGIN DELETE FROM rtree_road_segments_geom"
    " WHERE id IN (OLD.fid, NEW.fid); END;"
    "CREATE TRIGGER rtree_road_segments_geom_delete"
    " AFTER DELETE ON road_segments WHEN old.geom NOT NULL"
    " BEGIN DELETE FROM rtree_road_segments_geom WHERE id = OLD.fid; END;";

}  // namespace

GeoPackageWriter::~GeoPackageWriter() { Close(); }

void GeoPackageWriter::Close() {
  sqlite3_finalize(insertFeature_);
  insertFeature_ = nullptr;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

void GeoPackageWriter::Fail() {
  if (failed_) return;
  failed_ = true;
  platform::SystemError refused =
      db_ != nullptr ? DatabaseFileFailure(db_) : platform::SystemError::None;
  if (refused != platform::SystemError::None) {
    failure_ = messages::Line(messages::ExportText::WriteError,
                              {SystemWords(refused)});
  } else {
    failure_ = messages::Line(
        messages::ExportText::DatabaseError,
        {db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"});
  }
}

bool GeoPackageWriter::Execute(const char* sql) {
  if (failed_) return false;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail();
    return false;
  }
  return true;
}

void GeoPackageWriter::BeginDocument() {
  if (OpenDatabaseFile(file_, true, &db_) != SQLITE_OK) {
    Fail();
    return;
  }
  // No journal (a failed export removes the file), set before the first
  // write; pages of 16 KiB, which take a tenth less time and make a file 7 %
  // smaller than SQLite's 4 KiB. Every table is written in the order of its
  // keys, so that only the pages at its end are touched again: a small
  // cache serves (a larger one only costs the memory it takes). The
  // application id "GPKG" and the version 1.3.0 mark the file as a
  // GeoPackage.
  if (!Execute("PRAGMA page_size = 16384;"
               "PRAGMA journal_mode = OFF;"
               "PRAGMA synchronous = OFF;"
               "PRAGMA locking_mode = EXCLUSIVE;"
               "PRAGMA cache_size = -2048;"
               "BEGIN;"
               "PRAGMA application_id = 1196444487;"
               "PRAGMA user_version = 10300;") ||
      !Execute(Schema)) {
    return;
  }
  if (sqlite3_prepare_v3(db_,
                         "INSERT INTO road_segments (geom, road, number,"
                         " title, file) VALUES (?, ?, ?, ?, ?)",
                         -1, SQLITE_PREPARE_PERSISTENT, &insertFeature_,
                         nullptr) != SQLITE_OK) {
    Fail();
  }
}

void GeoPackageWriter::TrackFile(std::string_view path) {
  path_ = IsUtf8(path) ? std::string(path) : TitleText(path);
}

void GeoPackageWriter::BeginTrack(std::string_view name) { road_ = name; }

void GeoPackageWriter::BeginSegment(std::string_view title) {
  title_ = title;
  geometry_.assign(PointsAt, 0);
  std::memcpy(geometry_.data(), HeaderStart, sizeof HeaderStart);
  Put(geometry_, 4, SrsId);
  geometry_[WkbAt] = 1;
  Put(geometry_, WkbAt + 1, std::uint32_t{2});
  points_ = 0;
}

void GeoPackageWriter::AddVertex(const VertexText& vertex) {
  const double x = Degrees(vertex.longitude);
  const double y = Degrees(vertex.latitude);
  if (points_ == 0) {
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
  } else {
    minX_ = x < minX_ ? x : minX_;
    maxX_ = x > maxX_ ? x : maxX_;
    minY_ = y < minY_ ? y : minY_;
    maxY_ = y > maxY_ ? y : maxY_;
  }
  Append(geometry_, x);
  Append(geometry_, y);
  ++points_;
}

void GeoPackageWriter::EndSegment() {
  if (failed_) return;
  sqlite3_stmt* s = insertFeature_;
  if (points_ == 0) {
    sqlite3_bind_null(s, 1);
  } else {
    if (points_ == 1) {
      // A line needs two points: the one vertex twice.
      geometry_.insert(geometry_.end(), geometry_.end() - 16, geometry_.end());
    }
    Put(geometry_, PointCountAt, points_ == 1 ? std::uint32_t{2} : points_);
    Put(geometry_, EnvelopeAt, minX_);
    Put(geometry_, EnvelopeAt + 8, maxX_);
    Put(geometry_, EnvelopeAt + 16, minY_);
    Put(geometry_, EnvelopeAt + 24, maxY_);
    sqlite3_bind_blob(s, 1, geometry_.data(),
                      static_cast<int>(geometry_.size()), SQLITE_STATIC);
  }
  sqlite3_bind_text(s, 2, road_.data(), static_cast<int>(road_.size()),
                    SQLITE_STATIC);
  if (std::optional<long> number = trackformat::TitleRoadNumber(title_)) {
    sqlite3_bind_int64(s, 3, *number);
  } else {
    sqlite3_bind_null(s, 3);
  }
  const std::string title = TitleText(title_);
  sqlite3_bind_text(s, 4, title.data(), static_cast<int>(title.size()),
                    SQLITE_STATIC);
  sqlite3_bind_text(s, 5, path_.data(), static_cast<int>(path_.size()),
                    SQLITE_STATIC);
  const int stepped = sqlite3_step(s);
  sqlite3_reset(s);
  if (stepped != SQLITE_DONE) {
    Fail();
    return;
  }
  if (points_ == 0) return;
  boxes_.push_back(
      {sqlite3_last_insert_rowid(db_),
       {Downwards(minX_), Upwards(maxX_), Downwards(minY_), Upwards(maxY_)}});
  if (!anyVertex_) {
    tableMinX_ = minX_;
    tableMaxX_ = maxX_;
    tableMinY_ = minY_;
    tableMaxY_ = maxY_;
    anyVertex_ = true;
  } else {
    tableMinX_ = minX_ < tableMinX_ ? minX_ : tableMinX_;
    tableMaxX_ = maxX_ > tableMaxX_ ? maxX_ : tableMaxX_;
    tableMinY_ = minY_ < tableMinY_ ? minY_ : tableMinY_;
    tableMaxY_ = maxY_ > tableMaxY_ ? maxY_ : tableMaxY_;
  }
}

void GeoPackageWriter::EndDocument() {
  if (failed_) return;
  if (anyVertex_) {
    sqlite3_stmt* extent = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "UPDATE gpkg_contents SET min_x = ?, min_y = ?,"
                           " max_x = ?, max_y = ?",
                           -1, &extent, nullptr) != SQLITE_OK) {
      Fail();
      return;
    }
    sqlite3_bind_double(extent, 1, tableMinX_);
    sqlite3_bind_double(extent, 2, tableMinY_);
    sqlite3_bind_double(extent, 3, tableMaxX_);
    sqlite3_bind_double(extent, 4, tableMaxY_);
    const int updated = sqlite3_step(extent);
    sqlite3_finalize(extent);
    if (updated != SQLITE_DONE) {
      Fail();
      return;
    }
  }
  if (!WriteIndex() || !Execute(IndexTriggers) || !Execute("COMMIT;")) return;
  sqlite3_finalize(insertFeature_);
  insertFeature_ = nullptr;
  if (sqlite3_close(db_) != SQLITE_OK) {
    Fail();
    return;
  }
  db_ = nullptr;
}

bool GeoPackageWriter::WriteIndex() {
  // An empty index keeps the empty root SQLite made with the table.
  if (boxes_.empty()) return true;
  Statement s;
  auto prepare = [this, &s](const char* sql) {
    sqlite3_finalize(s.get);
    s.get = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s.get, nullptr) == SQLITE_OK) {
      return true;
    }
    Fail();
    return false;
  };
  auto step = [this, &s]() {
    const int stepped = sqlite3_step(s.get);
    sqlite3_reset(s.get);
    if (stepped == SQLITE_DONE) return true;
    Fail();
    return false;
  };
  // The node size SQLite chose for the page size, the length of the root
  // it made: every node is that long, and holds as many cells as fit.
  if (!prepare("SELECT length(data) FROM rtree_road_segments_geom_node"
               " WHERE nodeno = 1")) {
    return false;
  }
  if (sqlite3_step(s.get) != SQLITE_ROW) {
    Fail();
    return false;
  }
  const int nodeSize = sqlite3_column_int(s.get, 0);
  const std::size_t perNode =
      nodeSize > 4 ? (static_cast<std::size_t>(nodeSize) - 4) / CellSize : 0;
  if (perNode < 2) {
    failed_ = true;
    failure_ = "database error: the spatial index's nodes are too small";
    return false;
  }
  std::vector<unsigned char> node(static_cast<std::size_t>(nodeSize));
  auto putNode = [&](std::int64_t number, int depth, const IndexBox* cells,
                     std::size_t count) {
    FillNode(node, depth, cells, count);
    sqlite3_bind_int64(s.get, 1, number);
    sqlite3_bind_blob(s.get, 2, node.data(), nodeSize, SQLITE_STATIC);
    return step();
  };

  // The leaves hold the boxes, and each level above the boxes of the level
  // below, perNode to a node, until one node's worth is left: the root,
  // node 1. The others are numbered from 2 as they are made. nodeOfRow
  // maps a feature's row id to its leaf, parentOf a node to its parent.
  const std::int64_t lastRow = boxes_.back().id;
  std::vector<std::int64_t> nodeOfRow(static_cast<std::size_t>(lastRow) + 1);
  std::vector<std::int64_t> parentOf(2);
  std::vector<IndexBox> level = std::move(boxes_);
  boxes_ = {};
  std::vector<IndexBox> above;
  std::int64_t nextNode = 2;
  int depth = 0;
  auto adopt = [&](const IndexBox& cell, std::int64_t parent) {
    if (depth == 0) {
      nodeOfRow[static_cast<std::size_t>(cell.id)] = parent;
    } else {
      parentOf[static_cast<std::size_t>(cell.id)] = parent;
    }
  };
  if (!prepare("INSERT OR REPLACE INTO rtree_road_segments_geom_node"
               " VALUES (?, ?)")) {
    return false;
  }
  while (level.size() > perNode) {
    SortTiles(level, perNode);
    above.clear();
    for (std::size_t at = 0; at < level.size(); at += perNode) {
      const std::size_t count = std::min(perNode, level.size() - at);
      IndexBox up = {nextNode++, {}};
      std::copy(std::begin(level[at].box), std::end(level[at].box), up.box);
      for (std::size_t c = at; c < at + count; ++c) {
        const float* box = level[c].box;
        up.box[0] = std::min(up.box[0], box[0]);
        up.box[1] = std::max(up.box[1], box[1]);
        up.box[2] = std::min(up.box[2], box[2]);
        up.box[3] = std::max(up.box[3], box[3]);
        adopt(level[c], up.id);
      }
      if (!putNode(up.id, 0, &level[at], count)) return false;
      above.push_back(up);
    }
    parentOf.resize(static_cast<std::size_t>(nextNode));
    level.swap(above);
    ++depth;
  }
  for (const IndexBox& cell : level) adopt(cell, 1);
  if (!putNode(1, depth, level.data(), level.size())) return false;

  // The maps, in the order of their keys, which SQLite appends fastest.
  if (!prepare("INSERT INTO rtree_road_segments_geom_rowid (rowid, nodeno)"
               " VALUES (?, ?)")) {
    return false;
  }
  for (std::size_t row = 0; row < nodeOfRow.size(); ++row) {
    if (nodeOfRow[row] == 0) continue;  // a feature without a geometry
    sqlite3_bind_int64(s.get, 1, static_cast<std::int64_t>(row));
    sqlite3_bind_int64(s.get, 2, nodeOfRow[row]);
    if (!step()) return false;
  }
  if (!prepare("INSERT INTO rtree_road_segments_geom_parent VALUES (?, ?)")) {
    return false;
  }
  for (std::size_t child = 2; child < parentOf.size(); ++child) {
    sqlite3_bind_int64(s.get, 1, static_cast<std::int64_t>(child));
    sqlite3_bind_int64(s.get, 2, parentOf[child]);
    if (!step()) return false;
  }
  return true;
}

}  // namespace trkexport
