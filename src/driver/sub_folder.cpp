#include "driver/sub_folder.h"

#include "driver/convert_arcs.h"
#include "geodesy/ellipsoid.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"

namespace driver {
namespace {

void CountDataSet(RunState& run, bool onBessel) {
  ++run.dataSets;
  if (onBessel) ++run.besselDataSets;
}

}  // namespace

void ProcessSubFolder(RunState& run, std::string_view attributePath,
                      std::string_view arcPath, std::uint64_t resumeFrom) {
  if (resumeFrom > 0) run.log.ResumeFrom(resumeFrom);
  textio::FileChannel roadFile(RoadFileUnit);
  roadFile.DigestInto(&run.log.StartReading());
  roadFile.OpenInput(platform::NativeInputPath(attributePath));
  run.log.NoteRoadFile(roadFile);
  // The selector is the run's own here: always known.
  (void)ReadRoadAttributes(roadFile, run.attributes);
  roadFile.Close();
  const bool onBessel = geodesy::SelectsBessel(run.attributes.datumText.view());
  run.log.NoteDatum(onBessel);

  roadFile.OpenInput(platform::NativeInputPath(arcPath));
  run.log.NoteRoadFile(roadFile);
  WriteArcs(roadFile, run.attributes, run.context, run.files,
            run.verticesOutsideGrid, static_cast<std::int64_t>(resumeFrom));
  roadFile.Close();
  CountDataSet(run, onBessel);
  run.log.Complete();
}

void SkipSubFolder(RunState& run, std::string_view attributePath) {
  run.log.Skip();
  textio::FileChannel roadFile(RoadFileUnit);
  roadFile.OpenInput(platform::NativeInputPath(attributePath));
  (void)ReadRoadAttributes(roadFile, run.attributes);
  roadFile.Close();
}

void CommitSubFolder(RunState& run, const PreparedSubFolder& prepared) {
  // The attribute file was read before the arcs: its selector goes on.
  if (prepared.setsSelector) run.attributes.selector = prepared.selector;
  run.log.StartCommitting(prepared.onBessel, prepared.files);
  const std::string_view segments = prepared.segments;
  std::size_t segmentStart = 0;
  track::RecordNewFilesAhead(run.files, prepared.trackFileNames);
  for (const PreparedSubFolder::Arc& arc : prepared.arcs) {
    run.log.Reached(arc.arcsBefore, arc.digestBefore);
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
  run.log.Complete(prepared.files.xxh3);
}

}  // namespace driver
