#include "app/road2trk/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "messages/fill.h"
#include "messages/road2trk_text.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"

namespace road2trk {
namespace {

using messages::Grouped;
using messages::RoadText;

// "1 arc", "2 arcs".
std::string Counted(std::uint64_t n, RoadText one, RoadText many) {
  return messages::ConsoleLine(n == 1 ? one : many, {Grouped(n)});
}

}  // namespace

std::string TokyoDatumNotice(const driver::RunReport& report,
                             const driver::RunSettings& settings) {
  if (report.unshiftedTokyoDataSets == 0 || settings.datumShiftStated) {
    return {};
  }
  return messages::ConsoleLine(
      RoadText::TokyoNotice,
      {Grouped(report.unshiftedTokyoDataSets), Grouped(report.dataSets)});
}

std::string ClosingSummary(const driver::RunReport& report) {
  const track::TrackCounts& w = report.written;
  const auto hundredths = static_cast<std::uint64_t>(
      std::llround(std::max(report.seconds, 0.0) * 100));
  const std::uint64_t whole = hundredths / 100;
  const auto part = static_cast<unsigned>(hundredths % 100);
  const std::string seconds = Grouped(whole) + '.' +
                              static_cast<char>('0' + part / 10) +
                              static_cast<char>('0' + part % 10);
  return messages::ConsoleLine(
      RoadText::Summary,
      {Counted(report.dataSets, RoadText::DataSetOne, RoadText::DataSetMany),
       Counted(w.arcs, RoadText::ArcOne, RoadText::ArcMany),
       Counted(w.vertices, RoadText::VertexOne, RoadText::VertexMany),
       Counted(w.newFiles + w.appendedFiles, RoadText::TrackFileOne,
               RoadText::TrackFileMany),
       Grouped(w.newFiles), Grouped(w.appendedFiles), seconds});
}

void WriteRunEnd(const driver::RunReport& report,
                 const driver::RunSettings& settings) {
  if (std::string notice = TokyoDatumNotice(report, settings);
      !notice.empty()) {
    textio::WriteNote(notice);
  }
  if (settings.datumShift == geodesy::DatumShiftMethod::Grid &&
      report.verticesOutsideGrid > 0) {
    textio::WriteNote(messages::ConsoleLine(
        RoadText::OutsideGrid, {std::to_string(report.verticesOutsideGrid)}));
  }
  for (const std::string& note : report.runLogNotes) textio::WriteNote(note);
  if (platform::StandardErrorIsTerminal()) {
    textio::WriteNote(ClosingSummary(report));
  }
}

}  // namespace road2trk
