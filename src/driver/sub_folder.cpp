#include "driver/sub_folder.h"

#include <optional>

#include "geodesy/angles.h"
#include "textio/diagnostics.h"
#include "textio/platform.h"
#include "track/output_arc.h"
#include "track/track_names.h"
#include "track/track_writer.h"

namespace driver {
namespace {

// Room past a sub-folder's limit in its segment buffer: one arc header and
// one vertex line.
constexpr std::size_t SegmentSlack = 256;

geodesy::GeoPoint ConvertVertex(const geodesy::ZoneConverter& converter,
                                geodesy::PlaneRectPoint p) {
  geodesy::GeographicDms g = converter.Convert(p);
  return geodesy::GeoPoint{geodesy::DmsToDegrees(g.latitude),
                           geodesy::DmsToDegrees(g.longitude)};
}

// The vertices of an arc, read from its arc file and converted as they are
// written.
class ArcFileVertices final : public track::VertexLines {
 public:
  ArcFileVertices(ArcFile& arcs, const geodesy::ZoneConverter& converter,
                  std::int32_t count)
      : arcs_(arcs), converter_(converter), count_(count) {}

  // Vertices of an arc that is not written are converted all the same.
  void Write(textio::FileChannel* file) override {
    for (std::int32_t i = 0; i < count_; ++i) {
      geodesy::GeoPoint point =
          ConvertVertex(converter_, ReadNextVertex(arcs_));
      if (file != nullptr) track::WriteVertexLine(*file, point);
    }
  }

 private:
  ArcFile& arcs_;
  const geodesy::ZoneConverter& converter_;
  std::int32_t count_;
};

bool IsWritten(const RoadNameTable& table, std::size_t entry,
               bool writesUnnamedRoads) {
  return entry <= table.count() || writesUnnamedRoads;
}

// The body of PrepareSubFolder; false when the sub-folder is to be done in
// the order. Diagnostics are captured by the caller.
bool Prepare(const SubFolderWork& work, std::size_t maxSegmentBytes,
             const std::atomic<bool>& stop, PreparedSubFolder& prepared) {
  textio::FileChannel roadFile(RoadFileUnit);
  prepared.attributeFile =
      textio::platform::NativeInputPath(work.attributePath);
  prepared.arcFile = textio::platform::NativeInputPath(work.arcPath);
  if (!roadFile.OpenInputIfExists(prepared.attributeFile)) return false;
  RoadAttributes attributes;
  attributes.selectorKnown = false;
  if (!ReadRoadAttributes(roadFile, attributes)) return false;
  roadFile.Close();

  const LayerHeader& atr = attributes.header;
  if (!roadFile.OpenInputIfExists(prepared.arcFile)) return false;
  ArcFile arcs(roadFile, atr.originX, atr.originY);
  LayerHeader arcHeader = OpenArcFile(arcs);
  geodesy::ZoneConverter converter(atr.zone, attributes.datumText.view());
  const RoadNameTable& table = attributes.table;
  for (std::int32_t k = 0; k < arcHeader.recordCount; ++k) {
    if (stop.load(std::memory_order_relaxed)) return false;
    std::optional<RoadArc> arc = ReadNextArc(arcs);
    if (!arc) break;
    std::size_t entry = table.FirstIndexOf(arc->roadNumber);
    // Composed for every arc: 63 for a number of more than 8 digits.
    textio::TextField title =
        track::ComposeArcTitle(table.Name(entry), work.folderName,
                               work.subFolderName, arc->roadNumber);
    if (!IsWritten(table, entry, work.writesUnnamedRoads)) {
      for (std::int32_t i = 0; i < arc->vertexCount; ++i) {
        (void)ReadNextVertex(arcs);
      }
      continue;
    }
    std::vector<std::string>& names = prepared.trackFileNames;
    if (names.size() <= entry) names.resize(entry + 1);
    if (names[entry].empty()) {
      names[entry] =
          track::ComposeTrackFileName(table.Name(entry)).TrimmedRight();
    }
    std::string& segments = prepared.segments;
    track::AppendArcHeader(segments, title.view());
    for (std::int32_t i = 0; i < arc->vertexCount; ++i) {
      geodesy::GeoPoint point = ConvertVertex(converter, ReadNextVertex(arcs));
      if (!track::AppendVertexLine(segments, point) ||
          segments.size() > maxSegmentBytes) {
        return false;
      }
    }
    prepared.arcs.push_back({entry, segments.size()});
  }
  roadFile.Close();
  prepared.setsSelector = attributes.selectorKnown;
  prepared.selector = attributes.selector;
  prepared.table = std::move(attributes.table);
  return true;
}

}  // namespace

void OutputRoadArc(const RoadArc& arc, const BatchContext& context,
                   const RoadNameTable& table,
                   const geodesy::ZoneConverter& converter, ArcFile& arcs,
                   track::TrackFile& track) {
  std::size_t entry = table.FirstIndexOf(arc.roadNumber);
  ArcFileVertices vertices(arcs, converter, arc.vertexCount);
  track::OutputArc(
      {table.Name(entry), IsWritten(table, entry, context.WritesUnnamedRoads()),
       context.folderName(), context.subFolderName(), arc.roadNumber,
       table.SourceOf(entry)},
      vertices, track);
}

void ProcessSubFolder(RunState& run, std::string_view attributePath,
                      std::string_view arcPath) {
  textio::FileChannel roadFile(RoadFileUnit);
  roadFile.OpenInput(textio::platform::NativeInputPath(attributePath));
  // The selector is the run's own here: always known.
  (void)ReadRoadAttributes(roadFile, run.attributes);
  roadFile.Close();

  const LayerHeader& atr = run.attributes.header;
  roadFile.OpenInput(textio::platform::NativeInputPath(arcPath));
  ArcFile arcs(roadFile, atr.originX, atr.originY);
  LayerHeader arcHeader = OpenArcFile(arcs);
  geodesy::ZoneConverter converter(atr.zone, run.attributes.datumText.view());
  for (std::int32_t k = 0; k < arcHeader.recordCount; ++k) {
    std::optional<RoadArc> arc = ReadNextArc(arcs);
    if (!arc) break;
    OutputRoadArc(*arc, run.context, run.attributes.table, converter, arcs,
                  run.track);
  }
  roadFile.Close();
}

PreparedSubFolder PrepareSubFolder(const SubFolderWork& work,
                                   std::size_t maxSegmentBytes,
                                   const std::atomic<bool>& stop,
                                   std::string buffer) {
  PreparedSubFolder prepared;
  // Never grown while in use: the last arc header and vertex line may pass
  // the limit before it is noticed.
  buffer.clear();
  buffer.reserve(maxSegmentBytes + SegmentSlack);
  prepared.segments = std::move(buffer);
  textio::DiagnosticCapture capture;
  try {
    prepared.ready = Prepare(work, maxSegmentBytes, stop, prepared);
  } catch (const textio::RunEnded&) {
    // Only a captured diagnostic ends a worker's reading: interrupts are
    // not acted on there.
    prepared.ready = false;
  }
  if (!prepared.ready) {
    // Nothing of a sub-folder done in the order is kept.
    prepared.arcs = {};
    prepared.segments.clear();
    prepared.trackFileNames = {};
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
    track::OutputLaidOutArc(
        prepared.trackFileNames[arc.entry],
        segments.substr(segmentStart, arc.segmentEnd - segmentStart), run.track,
        prepared.table.SourceOf(arc.entry));
    segmentStart = arc.segmentEnd;
  }
}

}  // namespace driver
