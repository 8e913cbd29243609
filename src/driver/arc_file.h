// The road network arc file, roadntwk.arc: a layer header (only its
// recordCount is used), then arc blocks: an arc record `text text roadNumber
// vertexCount` followed by vertexCount vertex records `x y` (northing and
// easting in metres, relative to the attribute file's origin). Every record
// is read by a free-form read of its own, so each begins on a new line.
#ifndef ROAD2TRK_DRIVER_ARC_FILE_H_
#define ROAD2TRK_DRIVER_ARC_FILE_H_

#include <cstdint>
#include <optional>

#include "driver/layer_header.h"
#include "geodesy/plane_to_geographic.h"
#include "textio/channel.h"
#include "textio/record_source.h"
#include "textio/text_field.h"

namespace driver {

struct RoadArc {
  std::int32_t roadNumber = 0;
  // Vertex records after the arc record; none when 0 or negative.
  std::int32_t vertexCount = 0;
};

// The items the arc and vertex records are read into.
struct ArcRecordItems {
  textio::TextField arcText1{20};
  textio::TextField arcText2{20};
  RoadArc arc;
  // The vertex as written, before the origin is added.
  double vertexX = 0.0;
  double vertexY = 0.0;
};

// An arc file being read, strictly forward. The record items live as long as
// the file: a null value keeps the previous record's value.
class ArcFile {
 public:
  ArcFile(textio::FileChannel& channel, double originX, double originY)
      : source_(channel), originX_(originX), originY_(originY) {}

  textio::RecordSource& source() { return source_; }
  double originX() const { return originX_; }
  double originY() const { return originY_; }
  ArcRecordItems& items() { return items_; }

 private:
  textio::RecordSource source_;
  double originX_;
  double originY_;
  ArcRecordItems items_;
};

// Reads the layer header from the first record of an arc file whose channel
// is already open (ArcFile's source); opens nothing. Returns the header, whose
// recordCount bounds the number of arcs.
LayerHeader ReadArcFileHeader(ArcFile& file);

// The next arc record, or nothing when the file ends before the record is
// complete (the normal end of the arcs).
std::optional<RoadArc> ReadNextArc(ArcFile& file);

// The next vertex record, shifted by the origin: x = first value + originX,
// y = second value + originY. The end of the file ends the run with 24.
geodesy::PlaneRectPoint ReadNextVertex(ArcFile& file);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_ARC_FILE_H_
