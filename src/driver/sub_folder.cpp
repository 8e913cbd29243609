#include "driver/sub_folder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

#include "geodesy/ellipsoid.h"
#include "geodesy/plane_to_geographic.h"
#include "geodesy/vertex_conversion.h"
#include "platform/memory_block.h"
#include "platform/platform.h"
#include "track/track_names.h"
#include "track/track_writer.h"

namespace driver {
namespace {

// Vertices read and converted together.
constexpr std::size_t VertexBatch = geodesy::ZoneConverter::MaxBatch;

void CountDataSet(RunState& run, bool onBessel) {
  ++run.dataSets;
  if (onBessel) ++run.besselDataSets;
}

bool IsWritten(const RoadNameTable& table, std::size_t entry,
               bool writesUnnamedRoads) {
  return entry <= table.count() || writesUnnamedRoads;
}

// The run's order: each arc goes to its track file at once, in pieces when
// it passes what one write takes.
class WriteNow final : public ArcSink {
 public:
  explicit WriteNow(track::TrackFiles& files) : files_(files) {}

  textio::DiagnosticPlace BeginArc(std::size_t, std::string_view roadName,
                                   textio::NameSource nameSource) override {
    textio::TextField fileName = track::ComposeTrackFileName(roadName);
    track::OpenTrackFile(files_, fileName.TrimmedRight(), nameSource);
    return files_.Place();
  }
  bool Piece(std::string& out, std::size_t start) override {
    track::WriteSegmentPiece(files_, std::string_view(out).substr(start));
    out.resize(start);
    return true;
  }
  void EndArc(std::string& out, std::size_t start) override {
    track::EndSegment(files_, std::string_view(out).substr(start));
    out.resize(start);
  }
  std::size_t Limit(std::size_t start) const override {
    return start + track::MaxSegmentWrite;
  }

 private:
  track::TrackFiles& files_;
};

// Ahead of the run's order: the arcs are kept, one after another, for
// CommitSubFolder; the sub-folder is given up when they pass the room and it
// cannot grow, or when one passes what one write takes.
class KeepForLater final : public ArcSink {
 public:
  KeepForLater(PreparedSubFolder& prepared, SegmentRoom& room,
               const std::atomic<bool>& stop)
      : prepared_(prepared), room_(room), stop_(stop) {}

  textio::DiagnosticPlace BeginArc(std::size_t entry, std::string_view roadName,
                                   textio::NameSource nameSource) override {
    std::vector<std::string>& names = prepared_.trackFileNames;
    if (names.size() <= entry) {
      names.resize(entry + 1);
      prepared_.nameLines.resize(entry + 1);
    }
    if (names[entry].empty()) {
      names[entry] = track::ComposeTrackFileName(roadName).TrimmedRight();
      prepared_.nameLines[entry] = nameSource.lineNumber;
    }
    entry_ = entry;
    arcStart_ = prepared_.segments.size();
    // A diagnostic on a worker is captured and gives the sub-folder up.
    return textio::DiagnosticPlace{track::TrackUnit, names[entry]};
  }
  bool Piece(std::string& out, std::size_t) override {
    // An arc that goes in pieces is written in the order.
    if (out.size() - arcStart_ >= track::MaxSegmentWrite) return false;
    if (!room_.Grow()) return false;
    // Grown once per step, never by the string's own doubling.
    out.reserve(room_.Bytes() + SegmentSlack);
    platform::PreferLargePages(out.data(), out.capacity());
    return true;
  }
  void EndArc(std::string& out, std::size_t) override {
    prepared_.arcs.push_back({entry_, out.size()});
  }
  std::size_t Limit(std::size_t) const override {
    return std::min(room_.Bytes(), arcStart_ + track::MaxSegmentWrite);
  }
  bool Continues() const override {
    return !stop_.load(std::memory_order_relaxed);
  }

 private:
  PreparedSubFolder& prepared_;
  SegmentRoom& room_;
  const std::atomic<bool>& stop_;
  std::size_t entry_ = 0;
  std::size_t arcStart_ = 0;
};

// The body of PrepareSubFolder; false when the sub-folder is to be done in
// the order. Diagnostics are captured by the caller.
bool Prepare(const SubFolderWork& work, SegmentRoom& room,
             const std::atomic<bool>& stop, PreparedSubFolder& prepared) {
  textio::FileChannel roadFile(RoadFileUnit);
  prepared.attributeFile = platform::NativeInputPath(work.attributePath);
  prepared.arcFile = platform::NativeInputPath(work.arcPath);
  if (!roadFile.OpenInputIfExists(prepared.attributeFile)) return false;
  RoadAttributes attributes;
  attributes.selectorKnown = false;
  if (!ReadRoadAttributes(roadFile, attributes)) return false;
  roadFile.Close();

  if (!roadFile.OpenInputIfExists(prepared.arcFile)) return false;
  KeepForLater sink(prepared, room, stop);
  if (!ConvertArcs(roadFile, attributes, work.folderName, work.subFolderName,
                   work.writesUnnamedRoads, work.datumShift, sink,
                   prepared.segments, prepared.verticesOutsideGrid)) {
    return false;
  }
  roadFile.Close();
  prepared.setsSelector = attributes.selectorKnown;
  prepared.selector = attributes.selector;
  prepared.onBessel = geodesy::SelectsBessel(attributes.datumText.view());
  return true;
}

}  // namespace

bool ConvertArcs(textio::FileChannel& roadFile,
                 const RoadAttributes& attributes, std::string_view folderName,
                 std::string_view subFolderName, bool writesUnnamedRoads,
                 geodesy::DatumShift runShift, ArcSink& sink, std::string& out,
                 std::uint64_t& verticesOutsideGrid) {
  const LayerHeader& atr = attributes.header;
  ArcFile arcs(roadFile, atr.originX, atr.originY);
  const LayerHeader arcHeader = ReadArcFileHeader(arcs);
  geodesy::VertexConversion conversion(atr.zone, attributes.datumText.view(),
                                       runShift);
  const RoadNameTable& table = attributes.table;
  std::array<geodesy::PlaneRectPoint, VertexBatch> points;
  std::array<geodesy::GeoPoint, VertexBatch> converted;
  for (std::int32_t k = 0; k < arcHeader.recordCount; ++k) {
    if (!sink.Continues()) return false;
    std::optional<RoadArc> arc = ReadNextArc(arcs);
    if (!arc) break;
    const std::size_t entry = table.FirstIndexOf(arc->roadNumber);
    // Composed for every arc: 63 for a number of more than 8 digits.
    const textio::TextField title = track::ComposeArcTitle(
        table.Name(entry), folderName, subFolderName, arc->roadNumber);
    if (!IsWritten(table, entry, writesUnnamedRoads)) {
      for (std::int32_t i = 0; i < arc->vertexCount; ++i) {
        (void)ReadNextVertex(arcs);
      }
      continue;
    }
    const textio::DiagnosticPlace place =
        sink.BeginArc(entry, table.Name(entry), table.SourceOf(entry));
    std::size_t start = out.size();
    std::size_t limit = sink.Limit(start);
    track::AppendArcHeader(out, title.view());
    // Arcs without vertices add their headers alone.
    if (out.size() >= limit) {
      if (!sink.Piece(out, start)) return false;
      start = out.size();
      limit = sink.Limit(start);
    }
    // The vertices are read and converted a batch at a time, then written
    // one by one. A record that cannot be read ends the run only after the
    // vertices before it are written, as when each is read, converted and
    // written in turn.
    for (std::int32_t i = 0; i < arc->vertexCount;) {
      const std::size_t batch = std::min<std::size_t>(
          VertexBatch, static_cast<std::size_t>(arc->vertexCount - i));
      std::size_t read = 0;
      const std::optional<textio::CapturedDiagnostic> unreadable =
          textio::CaptureDiagnostic([&] {
            for (; read < batch; ++read) points[read] = ReadNextVertex(arcs);
          });
      conversion.ConvertMany(std::span(points.data(), read), converted);
      for (std::size_t v = 0; v < read; ++v) {
        textio::CheckInterrupt();
        track::AppendVertexLine(out, converted[v], place);
        if (out.size() >= limit) {
          if (!sink.Piece(out, start)) return false;
          start = out.size();
          limit = sink.Limit(start);
        }
      }
      if (unreadable) textio::FailRun(*unreadable);
      i += static_cast<std::int32_t>(batch);
    }
    sink.EndArc(out, start);
  }
  // Only vertices of written arcs are converted.
  verticesOutsideGrid += conversion.OutsideGridCount();
  return true;
}

void WriteArcs(textio::FileChannel& roadFile, const RoadAttributes& attributes,
               const BatchContext& context, track::TrackFiles& files,
               std::uint64_t& verticesOutsideGrid) {
  WriteNow sink(files);
  // One arc at a time: the buffer holds at most one write's bytes.
  std::string out;
  (void)ConvertArcs(roadFile, attributes, context.folderName(),
                    context.subFolderName(), context.WritesUnnamedRoads(),
                    context.datumShift, sink, out, verticesOutsideGrid);
}

void ProcessSubFolder(RunState& run, std::string_view attributePath,
                      std::string_view arcPath) {
  textio::FileChannel roadFile(RoadFileUnit);
  roadFile.OpenInput(platform::NativeInputPath(attributePath));
  // The selector is the run's own here: always known.
  (void)ReadRoadAttributes(roadFile, run.attributes);
  roadFile.Close();

  roadFile.OpenInput(platform::NativeInputPath(arcPath));
  WriteArcs(roadFile, run.attributes, run.context, run.files,
            run.verticesOutsideGrid);
  roadFile.Close();
  CountDataSet(run, geodesy::SelectsBessel(run.attributes.datumText.view()));
}

PreparedSubFolder PrepareSubFolder(const SubFolderWork& work, SegmentRoom& room,
                                   const std::atomic<bool>& stop,
                                   std::string buffer) {
  PreparedSubFolder prepared;
  // Grown only with the room: the last arc header and vertex line may pass
  // the limit before it is noticed.
  buffer.clear();
  buffer.reserve(room.Bytes() + SegmentSlack);
  platform::PreferLargePages(buffer.data(), buffer.capacity());
  prepared.segments = std::move(buffer);
  // A diagnostic ends the worker's conversion (interrupts are not acted on
  // there): the sub-folder is done in the order, and reports it then.
  if (textio::CaptureDiagnostic(
          [&] { prepared.ready = Prepare(work, room, stop, prepared); })) {
    prepared.ready = false;
  }
  if (!prepared.ready) {
    // Nothing of a sub-folder done in the order is kept.
    prepared.arcs = {};
    prepared.segments.clear();
    prepared.trackFileNames = {};
    prepared.nameLines = {};
    prepared.verticesOutsideGrid = 0;
  }
  return prepared;
}

void CommitSubFolder(RunState& run, const PreparedSubFolder& prepared) {
  // The attribute file was read before the arcs: its selector goes on.
  if (prepared.setsSelector) run.attributes.selector = prepared.selector;
  const std::string_view segments = prepared.segments;
  std::size_t segmentStart = 0;
  for (const PreparedSubFolder::Arc& arc : prepared.arcs) {
    textio::CheckInterrupt();
    // The name was read from the attribute file the worker opened.
    track::OpenTrackFile(run.files, prepared.trackFileNames[arc.entry],
                         textio::NameSource{prepared.attributeFile,
                                            prepared.nameLines[arc.entry]});
    track::EndSegment(
        run.files,
        segments.substr(segmentStart, arc.segmentEnd - segmentStart));
    segmentStart = arc.segmentEnd;
  }
  run.verticesOutsideGrid += prepared.verticesOutsideGrid;
  CountDataSet(run, prepared.onBessel);
}

}  // namespace driver
