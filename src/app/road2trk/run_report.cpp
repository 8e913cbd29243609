#include "app/road2trk/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/platform.h"
#include "textio/diagnostics.h"

namespace road2trk {
namespace {

// 1234567 as "1,234,567".
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// "1 arc", "2 arcs".
std::string Counted(std::uint64_t n, const char* one, const char* many) {
  return Grouped(n) + ' ' + (n == 1 ? one : many);
}

}  // namespace

std::string TokyoDatumNotice(const driver::RunReport& report,
                             const driver::RunSettings& settings) {
  if (report.unshiftedTokyoDataSets == 0 || settings.datumShiftStated) {
    return {};
  }
  return "Tokyo-datum data sets converted without a datum shift: " +
         Grouped(report.unshiftedTokyoDataSets) + " of " +
         Grouped(report.dataSets) +
         "; their tracks lie 400 to 500 m from WGS 84 (see --datum-shift)";
}

std::string ClosingSummary(const driver::RunReport& report) {
  const track::TrackCounts& w = report.written;
  const auto hundredths = static_cast<std::uint64_t>(
      std::llround(std::max(report.seconds, 0.0) * 100));
  const std::uint64_t whole = hundredths / 100;
  const auto part = static_cast<unsigned>(hundredths % 100);
  return Counted(report.dataSets, "data set", "data sets") + ", " +
         Counted(w.arcs, "arc", "arcs") + " and " +
         Counted(w.vertices, "vertex", "vertices") + " written to " +
         Counted(w.newFiles + w.appendedFiles, "track file", "track files") +
         " (" + Grouped(w.newFiles) + " new, " + Grouped(w.appendedFiles) +
         " appended to) in " + Grouped(whole) + '.' +
         static_cast<char>('0' + part / 10) +
         static_cast<char>('0' + part % 10) + " s";
}

void WriteRunEnd(const driver::RunReport& report,
                 const driver::RunSettings& settings) {
  if (std::string notice = TokyoDatumNotice(report, settings);
      !notice.empty()) {
    textio::WriteNote(notice);
  }
  if (settings.datumShift == geodesy::DatumShiftMethod::Grid &&
      report.verticesOutsideGrid > 0) {
    textio::WriteNote(std::to_string(report.verticesOutsideGrid) +
                      " vertices lie outside the grid and got the "
                      "three-parameter shift");
  }
  for (const std::string& note : report.runLogNotes) textio::WriteNote(note);
  if (platform::StandardErrorIsTerminal()) {
    textio::WriteNote(ClosingSummary(report));
  }
}

}  // namespace road2trk
