// GeoPackage 1.3 (OGC 12-128r15), written through SQLite: one feature table,
// road_segments, with one LINESTRING feature per segment in WGS 84
// (EPSG:4326, longitude then latitude) and the columns road (the road's
// name), number (the road number at the title's end, TitleRoadNumber in
// trackformat/track_format.h, or NULL), title (the segment's title) and
// file (its track file, as trkexport was given it). Geometries are
// GeoPackage binary: the header with the envelope, then little-endian WKB.
// A segment of one vertex gives a line of that vertex twice; a segment
// without vertices has a NULL geometry. The R-tree spatial index
// (rtree_road_segments_geom, the gpkg_rtree_index extension with its
// triggers) holds every segment's envelope, so that a GIS draws only what is
// in view.
//
// The database is written into a file held open for reading and writing,
// which must be empty: in one transaction, without a journal (a file left
// unfinished is removed, never opened again), with statements prepared
// once. The caller syncs and closes the file after EndDocument.
#ifndef ROAD2TRK_EXPORT_GEOPACKAGE_WRITER_H_
#define ROAD2TRK_EXPORT_GEOPACKAGE_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/track_exporter.h"
#include "platform/platform.h"

struct sqlite3;
struct sqlite3_stmt;

namespace trkexport {

inline constexpr char GeoPackageTable[] = "road_segments";

class GeoPackageWriter final : public TrackExporter {
 public:
  explicit GeoPackageWriter(platform::FileHandle file) : file_(file) {}
  ~GeoPackageWriter() override;
  GeoPackageWriter(const GeoPackageWriter&) = delete;
  GeoPackageWriter& operator=(const GeoPackageWriter&) = delete;

  void BeginDocument() override;
  void TrackFile(std::string_view path) override;
  void BeginTrack(std::string_view name) override;
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;
  void EndTrack() override {}
  // Sets the table's extent, writes the spatial index, adds its triggers and
  // commits.
  void EndDocument() override;

  // What an export's walk asks of its output: nothing waits to be written
  // (SQLite writes as it goes); false after a failure.
  bool Flush() { return !failed_; }
  // True once SQLite or the system refused something; nothing is written
  // after that.
  bool Failed() const { return failed_; }
  // Why, in words: "write error: " and the system's words for a refused
  // read or write of the file, else "database error: " and SQLite's.
  const std::string& Failure() const { return failure_; }

 private:
  // Runs `sql`, one statement or more; false after noting a failure.
  bool Execute(const char* sql);
  // Notes the failure of the last call on the connection.
  void Fail();
  void Close();
  // Writes the packed R-tree of boxes_; false after noting a failure.
  bool WriteIndex();

  platform::FileHandle file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertFeature_ = nullptr;
  bool failed_ = false;
  std::string failure_;
  std::string road_;   // the open track's name, UTF-8
  std::string path_;   // its file, UTF-8
  std::string title_;  // the open segment's, raw
  // The open segment's geometry as it is being built: header, envelope and
  // WKB, the points appended as they come.
  std::vector<unsigned char> geometry_;
  std::uint32_t points_ = 0;
  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;  // of the segment
  // Every feature's box as the index holds it: its row id and the envelope
  // [minx, maxx, miny, maxy] rounded outwards to single precision, as
  // SQLite's R-tree rounds what it is given.
  struct IndexBox {
    std::int64_t id;
    float box[4];
  };
  std::vector<IndexBox> boxes_;
  // The table's extent; none before the first vertex.
  bool anyVertex_ = false;
  double tableMinX_ = 0, tableMaxX_ = 0, tableMinY_ = 0, tableMaxY_ = 0;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_GEOPACKAGE_WRITER_H_
