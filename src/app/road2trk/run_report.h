// The lines a run that ends normally (status 0) writes last on standard
// error, after every file is closed:
//   road2trk: Tokyo-datum data sets converted without a datum shift: 2 of 6;
//   their tracks lie 400 to 500 m from WGS 84 (see --datum-shift)
// when it converted Tokyo-datum sub-folders without a shift and the command
// line did not choose that (--datum-shift none); with the grid shift, when
// vertices of written arcs lay in no cell of the grid,
//   road2trk: 12 vertices lie outside the grid and got the three-parameter
//   shift
// then, only when standard
// error is a terminal (a person reads it, not a script),
//   road2trk: 6 data sets, 255 arcs and 2,619 vertices written to 27 track
//   files (27 new, 0 appended to) in 0.04 s
// each on one line ending in CR LF.
#ifndef ROAD2TRK_APP_ROAD2TRK_RUN_REPORT_H_
#define ROAD2TRK_APP_ROAD2TRK_RUN_REPORT_H_

#include <string>

#include "driver/run_batch.h"

namespace road2trk {

// The notice's text (without "road2trk: " and the line end), or empty when
// the run has nothing to say of datums.
std::string TokyoDatumNotice(const driver::RunReport& report,
                             const driver::RunSettings& settings);

// The summary's text: counts of the run's sub-folders, of the arcs and
// vertex lines that reached the track files, of those files (created by the
// run, or found existing and appended to), and the seconds from the answer
// to the end, to the hundredth. Counts are grouped in thousands ("2,619").
std::string ClosingSummary(const driver::RunReport& report);

// Writes the notice when there is one, then the summary when standard error
// is a terminal.
void WriteRunEnd(const driver::RunReport& report,
                 const driver::RunSettings& settings);

}  // namespace road2trk

#endif  // ROAD2TRK_APP_ROAD2TRK_RUN_REPORT_H_
