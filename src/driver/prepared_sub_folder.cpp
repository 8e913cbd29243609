#include "driver/prepared_sub_folder.h"

#include <cstdint>
#include <utility>

#include "driver/convert_arcs.h"
#include "driver/road_attributes.h"
#include "geodesy/ellipsoid.h"
#include "platform/memory_block.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/input_digest.h"

namespace driver {
namespace {

std::uint64_t FileSize(const textio::FileChannel& file) {
  platform::FileSize size;
  return file.Size(size) ? size.size : 0;
}

// The body of PrepareSubFolder; false when the sub-folder is to be done in
// the order. Diagnostics are captured by the caller.
bool Prepare(const SubFolderWork& work, SegmentRoom& room,
             const std::atomic<bool>& stop, PreparedSubFolder& prepared) {
  textio::InputDigest read;
  textio::FileChannel roadFile(RoadFileUnit);
  roadFile.DigestInto(&read);
  prepared.attributeFile = platform::NativeInputPath(work.attributePath);
  prepared.arcFile = platform::NativeInputPath(work.arcPath);
  if (!roadFile.OpenInputIfExists(prepared.attributeFile)) return false;
  prepared.files.attributeSize = FileSize(roadFile);
  RoadAttributes attributes;
  attributes.selectorKnown = false;
  if (!ReadRoadAttributes(roadFile, attributes)) return false;
  roadFile.Close();

  if (!roadFile.OpenInputIfExists(prepared.arcFile)) return false;
  prepared.files.arcSize = FileSize(roadFile);
  KeepForLater sink(prepared, room, stop, read);
  if (!ConvertArcs(roadFile, attributes, work.folderName, work.subFolderName,
                   work.writesUnnamedRoads, work.datumShift, sink,
                   prepared.segments, prepared.verticesOutsideGrid)) {
    return false;
  }
  roadFile.Close();
  prepared.files.xxh3 = read.AtMark();
  prepared.setsSelector = attributes.selectorKnown;
  prepared.selector = attributes.selector;
  prepared.onBessel = geodesy::SelectsBessel(attributes.datumText.view());
  return true;
}

}  // namespace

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

}  // namespace driver
