// The command line of trkexport:
//   trkexport --to gpx|geojson|svg|html [-o FILE] [--drop-repeats]
//             [--per-segment]
//             [--tiles URL-TEMPLATE --tiles-attribution TEXT] PATH...
//   trkexport --help
//   trkexport --version
// read against the table of its options (app/command_options.h), checked,
// then handed to the export (export/run_export.h). A command line that
// cannot be run is one line on standard error,
//   trkexport: no output format: give --to (see trkexport --help)
// and the exit status 3, before anything is read or written. The help is
// messages/trkexport_text.h's ExportText::Help, in the console's language.
#ifndef ROAD2TRK_APP_TRKEXPORT_COMMAND_LINE_H_
#define ROAD2TRK_APP_TRKEXPORT_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace trkexport {

// Runs the command line `arguments` (without the program's name) and
// returns the exit status (ExitStatus).
int RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace trkexport

#endif  // ROAD2TRK_APP_TRKEXPORT_COMMAND_LINE_H_
