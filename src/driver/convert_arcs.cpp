#include "driver/convert_arcs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "driver/arc_file.h"
#include "geodesy/plane_to_geographic.h"
#include "platform/memory_block.h"
#include "track/track_names.h"
#include "track/track_writer.h"

namespace driver {
namespace {

// Vertices read and converted together.
constexpr std::size_t VertexBatch = geodesy::ZoneConverter::MaxBatch;

bool IsWritten(const RoadNameTable& table, std::size_t entry,
               bool writesUnnamedRoads) {
  return entry <= table.count() || writesUnnamedRoads;
}

}  // namespace

textio::DiagnosticPlace WriteNow::BeginArc(std::size_t,
                                           std::string_view roadName,
                                           textio::NameSource nameSource) {
  textio::TextField fileName = track::ComposeTrackFileName(roadName);
  track::OpenTrackFile(files_, fileName.TrimmedRight(), nameSource);
  return files_.Place();
}

bool WriteNow::Piece(std::string& out, std::size_t start) {
  track::WriteSegmentPiece(files_, std::string_view(out).substr(start));
  out.resize(start);
  return true;
}

void WriteNow::EndArc(std::string& out, std::size_t start) {
  track::EndSegment(files_, std::string_view(out).substr(start));
  out.resize(start);
}

std::size_t WriteNow::Limit(std::size_t start) const {
  return start + track::MaxSegmentWrite;
}

textio::DiagnosticPlace KeepForLater::BeginArc(std::size_t entry,
                                               std::string_view roadName,
                                               textio::NameSource nameSource) {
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
  before_ = {read_.MarkLabel(), read_.AtMark()};
  arcStart_ = prepared_.segments.size();
  // A diagnostic on a worker is captured and gives the sub-folder up.
  return textio::DiagnosticPlace{track::TrackUnit, names[entry]};
}

bool KeepForLater::Piece(std::string& out, std::size_t) {
  // An arc that goes in pieces is written in the order.
  if (out.size() - arcStart_ >= track::MaxSegmentWrite) return false;
  if (!room_.Grow()) return false;
  // Grown once per step, never by the string's own doubling.
  out.reserve(room_.Bytes() + SegmentSlack);
  platform::PreferLargePages(out.data(), out.capacity());
  return true;
}

void KeepForLater::EndArc(std::string& out, std::size_t) {
  prepared_.arcs.push_back({entry_, out.size(), before_.first, before_.second});
}

std::size_t KeepForLater::Limit(std::size_t) const {
  return std::min(room_.Bytes(), arcStart_ + track::MaxSegmentWrite);
}

bool KeepForLater::Continues() const {
  return !stop_.load(std::memory_order_relaxed);
}

bool ConvertArcs(textio::FileChannel& roadFile,
                 const RoadAttributes& attributes, std::string_view folderName,
                 std::string_view subFolderName, bool writesUnnamedRoads,
                 geodesy::DatumShift runShift, ArcSink& sink, std::string& out,
                 std::uint64_t& verticesOutsideGrid, std::int64_t skipArcs) {
  const LayerHeader& atr = attributes.header;
  ArcFile arcs(roadFile, atr.originX, atr.originY);
  const LayerHeader arcHeader = ReadArcFileHeader(arcs);
  geodesy::VertexConversion conversion(atr.zone, attributes.datumText.view(),
                                       runShift);
  const RoadNameTable& table = attributes.table;
  std::array<geodesy::PlaneRectPoint, VertexBatch> points;
  std::array<geodesy::GeoPoint, VertexBatch> converted;
  std::int32_t k = 0;
  for (; k < arcHeader.recordCount; ++k) {
    roadFile.MarkDigest(k);  // arcs 1 to k are done
    if (!sink.Continues()) return false;
    std::optional<RoadArc> arc = ReadNextArc(arcs);
    if (!arc) break;
    if (k < skipArcs) {
      textio::CheckInterrupt();
      for (std::int32_t i = 0; i < arc->vertexCount; ++i) {
        (void)ReadNextVertex(arcs);
      }
      continue;
    }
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
  roadFile.MarkDigest(k);
  // Only vertices of written arcs are converted.
  verticesOutsideGrid += conversion.OutsideGridCount();
  return true;
}

void WriteArcs(textio::FileChannel& roadFile, const RoadAttributes& attributes,
               const BatchContext& context, track::TrackFiles& files,
               std::uint64_t& verticesOutsideGrid, std::int64_t skipArcs) {
  WriteNow sink(files);
  // One arc at a time: the buffer holds at most one write's bytes.
  std::string out;
  (void)ConvertArcs(roadFile, attributes, context.folderName(),
                    context.subFolderName(), context.WritesUnnamedRoads(),
                    context.datumShift, sink, out, verticesOutsideGrid,
                    skipArcs);
}

}  // namespace driver
