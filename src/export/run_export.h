// trkexport: reads track files and writes them as GPX, GeoJSON, an SVG map,
// a web map page, a GeoPackage or KML, to standard output or to a file
// written whole (a GeoPackage to a file only).
//
//   trkexport [--to gpx|geojson|svg|html|gpkg|kml] [-o FILE]
//             [--drop-repeats] [--road NAME]... [--bbox W,S,E,N]
//             [--per-segment]
//             [--tiles URL-TEMPLATE --tiles-attribution TEXT] PATH...
//
// A PATH is a track file or a folder (its *.trk files in name order). With
// -o the output goes to a new file beside FILE that is renamed to FILE at
// the end, so FILE is never left half written; on a failure it is removed.
#ifndef ROAD2TRK_EXPORT_RUN_EXPORT_H_
#define ROAD2TRK_EXPORT_RUN_EXPORT_H_

#include <string>
#include <vector>

namespace trkexport {

// The usage text of --help.
extern const char UsageText[];

// Runs the command line `arguments` (without the program's name) and
// returns the exit status (ExitStatus).
int RunExport(const std::vector<std::string>& arguments);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_RUN_EXPORT_H_
