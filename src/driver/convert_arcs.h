// The one conversion loop of road2trk: the arcs of a sub-folder's arc file
// read, converted and laid out for the track files (ConvertArcs), handed to
// a sink as they are laid out. Two sinks: WriteNow writes each arc to its
// track file at once, in the run's order (WriteArcs, ProcessSubFolder);
// KeepForLater keeps them for a sub-folder converted ahead of the order
// (PrepareSubFolder), written later (CommitSubFolder). The same bytes
// either way.
#ifndef ROAD2TRK_DRIVER_CONVERT_ARCS_H_
#define ROAD2TRK_DRIVER_CONVERT_ARCS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "driver/batch_context.h"
#include "driver/prepared_sub_folder.h"
#include "driver/road_attributes.h"
#include "geodesy/vertex_conversion.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/input_digest.h"
#include "track/track_file.h"

namespace driver {

// The unit the road files (attribute file, arc file) are read on.
inline constexpr int RoadFileUnit = 20;

// Where ConvertArcs hands the arcs it lays out.
class ArcSink {
 public:
  // An arc of the road named `roadName` (its 120 bytes) is written: called
  // before its vertex records are read; `nameSource` tells where the name
  // was read. Gives where a 63 for one of its vertex lines is reported.
  virtual textio::DiagnosticPlace BeginArc(std::size_t entry,
                                           std::string_view roadName,
                                           textio::NameSource nameSource) = 0;
  // The bytes laid out from `start` in `out` (whole lines) reached the most
  // the sink takes at once (Limit): the sink takes them (and erases them
  // from `out`) and returns true, or gives the sub-folder up.
  [[nodiscard]] virtual bool Piece(std::string& out, std::size_t start) = 0;
  // The arc's segment, from `start` in `out`, is complete.
  virtual void EndArc(std::string& out, std::size_t start) = 0;
  // How far `out` may grow for an arc laid out from `start`.
  virtual std::size_t Limit(std::size_t start) const = 0;
  // False once the sub-folder is to be given up before its next arc.
  virtual bool Continues() const { return true; }

 protected:
  ~ArcSink() = default;
};

// Reads the arcs of the arc file open on `roadFile`, at most its header's
// recordCount, and lays each written arc out in `out` (its title lines and
// vertex lines, track_writer.h) for `sink`: an arc of a named road, or of an
// unnamed one when `writesUnnamedRoads`. Each vertex is converted on the
// data set's ellipsoid, then moved by `runShift` when the data set lies on
// the Tokyo datum (geodesy::VertexConversion). The title is composed for every
// arc (63 for a road number of more than 8 digits). The vertex records of an
// arc that is not written are read and not converted. Interrupts are acted on
// at every vertex record (CheckInterrupt). False when the sink gave up. Adds to
// `verticesOutsideGrid` the vertices of written arcs that a grid shift left
// to the three-parameter shift. Arcs 1 to `skipArcs` (converted by an
// earlier run) are read, records and all, so that the values null items
// keep are those the file gives, and nothing else: no title composed, no
// vertex converted, nothing handed to the sink.
bool ConvertArcs(textio::FileChannel& roadFile,
                 const RoadAttributes& attributes, std::string_view folderName,
                 std::string_view subFolderName, bool writesUnnamedRoads,
                 geodesy::DatumShift runShift, ArcSink& sink, std::string& out,
                 std::uint64_t& verticesOutsideGrid, std::int64_t skipArcs = 0);

// The run's order: each arc goes to its track file in `files` at once, in
// pieces when it passes what one write takes.
class WriteNow final : public ArcSink {
 public:
  explicit WriteNow(track::TrackFiles& files) : files_(files) {}
  textio::DiagnosticPlace BeginArc(std::size_t entry, std::string_view roadName,
                                   textio::NameSource nameSource) override;
  bool Piece(std::string& out, std::size_t start) override;
  void EndArc(std::string& out, std::size_t start) override;
  std::size_t Limit(std::size_t start) const override;

 private:
  track::TrackFiles& files_;
};

// Ahead of the run's order: the arcs are kept in `prepared`, one after
// another, for CommitSubFolder; the sub-folder is given up when they pass
// `room` and it cannot grow, when one passes what one write takes, or once
// `stop` is set.
class KeepForLater final : public ArcSink {
 public:
  KeepForLater(PreparedSubFolder& prepared, SegmentRoom& room,
               const std::atomic<bool>& stop, const textio::InputDigest& read)
      : prepared_(prepared), room_(room), stop_(stop), read_(read) {}
  textio::DiagnosticPlace BeginArc(std::size_t entry, std::string_view roadName,
                                   textio::NameSource nameSource) override;
  bool Piece(std::string& out, std::size_t start) override;
  void EndArc(std::string& out, std::size_t start) override;
  std::size_t Limit(std::size_t start) const override;
  bool Continues() const override;

 private:
  PreparedSubFolder& prepared_;
  SegmentRoom& room_;
  const std::atomic<bool>& stop_;
  const textio::InputDigest& read_;
  std::pair<std::int64_t, std::uint64_t> before_;
  std::size_t entry_ = 0;
  std::size_t arcStart_ = 0;
};

// The arcs of the arc file open on `roadFile` in the run's order: each
// written arc goes to its track file in `files` as soon as it is laid out.
// Adds to `verticesOutsideGrid` as ConvertArcs does; arcs 1 to `skipArcs`
// are read only, as there.
void WriteArcs(textio::FileChannel& roadFile, const RoadAttributes& attributes,
               const BatchContext& context, track::TrackFiles& files,
               std::uint64_t& verticesOutsideGrid, std::int64_t skipArcs = 0);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_CONVERT_ARCS_H_
